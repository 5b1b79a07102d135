/*
 * Limits requests per key by counting them in fixed periods. Allow and Charge go through PeriodOf,
 * which creates or restarts the key's period, while Spent and PeriodLeft only look and add no key.
 */
#include "net/request_rate.h"

#include <algorithm>

RequestRate::RequestRate(int perPeriod, DWORD period, std::size_t maxKeys)
    : m_perPeriod(perPeriod), m_period(period), m_maxKeys(std::max<std::size_t>(maxKeys, 1))
{
}

RequestRate::Period& RequestRate::PeriodOf(std::uint64_t key, DWORD now)
{
    auto found = m_keys.find(key);
    if (found == m_keys.end()) {
        // Room is made before the new key goes in, so the new entry cannot be the one erased.
        if (m_keys.size() >= m_maxKeys) MakeRoom(now);
        found = m_keys.emplace(key, Period{now, 0}).first;
    }
    Period& period = found->second;
    // Tick counts wrap around: the difference tells the age.
    if (now - period.start >= m_period) period = Period{now, 0};
    return period;
}

bool RequestRate::Allow(std::uint64_t key, DWORD now)
{
    Period& period = PeriodOf(key, now);
    if (period.count >= m_perPeriod) return false;
    ++period.count;
    return true;
}

void RequestRate::Charge(std::uint64_t key, DWORD now, int units)
{
    Period& period = PeriodOf(key, now);
    // The count stops at the limit and negative units add nothing: with a limit of 10, 8 plus 5
    // becomes 10. The sum is formed in long long so that it cannot overflow.
    period.count = static_cast<int>(std::min<long long>(static_cast<long long>(period.count) + std::max(units, 0), m_perPeriod));
}

bool RequestRate::Spent(std::uint64_t key, DWORD now) const
{
    const auto found = m_keys.find(key);
    return found != m_keys.end() && now - found->second.start < m_period && found->second.count >= m_perPeriod;
}

DWORD RequestRate::PeriodLeft(std::uint64_t key, DWORD now) const
{
    const auto found = m_keys.find(key);
    if (found == m_keys.end() || now - found->second.start >= m_period) return 0;
    // With a period of 1000 begun at 500, 800 are left at 700.
    return m_period - (now - found->second.start);
}

void RequestRate::MakeRoom(DWORD now)
{
    // The oldest period goes; its key starts afresh when it comes back, as it would after its period.
    auto oldest = m_keys.begin();
    for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
        if (now - it->second.start > now - oldest->second.start) oldest = it;
    }
    m_keys.erase(oldest);
}
