#pragma once
// How often one sender may have requests of one kind handled: at most a number of them in a period,
// counted per key (an address, or an address and port). Requests beyond that are to be ignored, so
// that a flood from one host costs no more than its first few. A bounded number of keys is kept; the
// key whose period began first makes room for a new one.
#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class RequestRate {
public:
    // The period and the times given to Allow in one unit: ms of the tick count, or seconds.
    RequestRate(int perPeriod, DWORD period, std::size_t maxKeys = 256);

    // TRUE, and counted, when a request under key may be handled at now.
    bool Allow(std::uint64_t key, DWORD now);

    // TRUE when key has used all its requests of the period that runs at now (nothing is counted).
    bool Spent(std::uint64_t key, DWORD now) const;

    // The time left of key's period that runs at now; 0 when none runs.
    DWORD PeriodLeft(std::uint64_t key, DWORD now) const;

    // Counts units more under key in the period that runs at now: a request that costs more than one.
    void Charge(std::uint64_t key, DWORD now, int units);

    std::size_t KeyCount() const { return m_keys.size(); }

private:
    struct Period {
        DWORD start = 0;
        int count = 0;
    };
    // The key's period that runs at now, begun afresh when its last one ended.
    Period& PeriodOf(std::uint64_t key, DWORD now);
    void MakeRoom(DWORD now);

    int m_perPeriod;
    DWORD m_period;
    std::size_t m_maxKeys;
    std::unordered_map<std::uint64_t, Period> m_keys;
};
