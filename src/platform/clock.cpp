#include "platform/clock.h"

#include <atomic>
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
// Set with the fake clock, so that the real clock's readers take no lock.
std::atomic<bool> g_fakeActive{false};

std::int64_t SystemLocalUnixSeconds()
{
    // The zone's offset is looked up once a second per thread: every received message reads the
    // clock a few times, and the zone conversion is the dear part of it.
    thread_local std::time_t cachedSecond = -1;
    thread_local long cachedOffset = 0;
    const std::time_t now = std::time(nullptr);
    if (now != cachedSecond) {
        std::tm local{};
        localtime_r(&now, &local);
        cachedOffset = local.tm_gmtoff;
        cachedSecond = now;
    }
    return static_cast<std::int64_t>(now) + cachedOffset;
}

}  // namespace

DWORD GetTickCount()
{
    if (g_fakeActive.load(std::memory_order_acquire)) {
        std::lock_guard lock(g_clockMutex);
        if (g_fake.active) return g_fake.tick;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<DWORD>(ms.count());
}

std::int64_t LocalUnixSeconds()
{
    if (g_fakeActive.load(std::memory_order_acquire)) {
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
    g_fakeActive.store(true, std::memory_order_release);
}

ClockOverride::~ClockOverride()
{
    std::lock_guard lock(g_clockMutex);
    g_fake = FakeClock{};
    g_fakeActive.store(false, std::memory_order_release);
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
