#include "platform/clock.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

struct FakeClock {
    bool active = false;
    DWORD tick = 0;
    std::int64_t localMs = 0;
};

std::mutex g_clockMutex;
FakeClock g_fake;

std::int64_t SystemLocalUnixSeconds()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::int64_t>(now) + local.tm_gmtoff;
}

}  // namespace

DWORD GetTickCount()
{
    {
        std::lock_guard lock(g_clockMutex);
        if (g_fake.active) return g_fake.tick;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<DWORD>(ms.count());
}

std::int64_t LocalUnixSeconds()
{
    {
        std::lock_guard lock(g_clockMutex);
        if (g_fake.active) return g_fake.localMs / 1000;
    }
    return SystemLocalUnixSeconds();
}

std::tm LocalNow()
{
    // The local seconds already hold the zone's offset, so breaking them down as UTC gives local fields.
    const std::time_t local = static_cast<std::time_t>(LocalUnixSeconds());
    std::tm out{};
    gmtime_r(&local, &out);
    return out;
}

void Sleep(DWORD ms)
{
    {
        std::lock_guard lock(g_clockMutex);
        if (g_fake.active) {
            g_fake.tick += ms;
            g_fake.localMs += ms;
            return;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

ClockOverride::ClockOverride(DWORD tick, std::int64_t localUnixSeconds)
{
    std::lock_guard lock(g_clockMutex);
    g_fake = FakeClock{true, tick, localUnixSeconds * 1000};
}

ClockOverride::~ClockOverride()
{
    std::lock_guard lock(g_clockMutex);
    g_fake = FakeClock{};
}

void ClockOverride::SetTick(DWORD tick)
{
    std::lock_guard lock(g_clockMutex);
    g_fake.tick = tick;
}

void ClockOverride::AdvanceMs(DWORD ms)
{
    std::lock_guard lock(g_clockMutex);
    g_fake.tick += ms;
    g_fake.localMs += ms;
}

void ClockOverride::SetLocalUnixSeconds(std::int64_t seconds)
{
    std::lock_guard lock(g_clockMutex);
    g_fake.localMs = seconds * 1000;
}
