/*
 * Paces a transfer thread by one-second waits and measures whether enough bytes keep arriving.
 */
#include "transfer/transfer_wait.h"

#include "platform/clock.h"

namespace {

constexpr int kStepMs = 1000;

}  // namespace

int WaitForTransferSocket(SOCKET socket, bool forWrite, int timeoutSteps, int& quietSeconds,
                          const std::function<void(bool finished)>& report)
{
    const int ready = WaitForSocket(socket, forWrite, kStepMs);
    if (ready < 0) return -1;
    if (ready > 0) {
        quietSeconds = 0;
        return 1;
    }
    // With timeoutSteps 3, the first two quiet seconds report and return 0; the third returns -1
    // unreported.
    if (++quietSeconds >= timeoutSteps) return -1;
    report(false);
    return 0;
}

bool ReadInSteps(SOCKET socket)
{
    return SetNonBlocking(socket, false) == 0 && SetReceiveTimeout(socket, kStepMs) == 0;
}

bool ProgressDue(DWORD& lastTick)
{
    const DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps to 0.
    if (now - lastTick < kStepMs) return false;
    lastTick = now;
    return true;
}

MinimumRate::MinimumRate(std::uint64_t bytesPerPeriod, DWORD periodMs, DWORD now)
    : m_bytesPerPeriod(bytesPerPeriod), m_periodMs(periodMs), m_periodStart(now)
{
}

bool MinimumRate::Keeps(std::uint64_t total, DWORD now)
{
    if (now - m_periodStart < m_periodMs) return true;
    if (total - m_totalAtStart < m_bytesPerPeriod) return false;
    // Only a period that brought enough moves the base, so Silent can still compare after a
    // refusal.
    m_periodStart = now;
    m_totalAtStart = total;
    return true;
}
