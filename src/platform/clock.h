#pragma once
// The local clock and the millisecond tick count. Tests can drive both through ClockOverride.
#include "platform/win_types.h"

#include <cstdint>
#include <ctime>

// Milliseconds since an arbitrary start; wraps around at 2^32 like the system tick count.
DWORD GetTickCount();

// The local wall-clock time (not UTC) as seconds since 1970-01-01 00:00.
std::int64_t LocalUnixSeconds();

// The local broken-down time of now.
std::tm LocalNow();

// Pauses the calling thread; under a ClockOverride it only moves the override's time on.
void Sleep(DWORD ms);

// While an override lives, the tick count and the clock answer from it instead of the system.
class ClockOverride {
public:
    ClockOverride(DWORD tick, std::int64_t localUnixSeconds);
    ~ClockOverride();
    ClockOverride(const ClockOverride&) = delete;
    ClockOverride& operator=(const ClockOverride&) = delete;

    void SetTick(DWORD tick);
    void AdvanceMs(DWORD ms);  // moves both the tick count and the clock
    void SetLocalUnixSeconds(std::int64_t seconds);
};
