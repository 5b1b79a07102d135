/*
 * Tracks whether the place of a mark still answers. Ask starts a check, Heard ends it when a
 * matching datagram arrives, and Tick moves an unanswered one from m_pending to m_silent, which
 * later calls of Ask report. Tick only lists what is due, so the caller does the sending and has
 * to call it regularly.
 */
#include "net/place_checks.h"

#include <algorithm>

namespace {

// Only the low 16 bits of the host's port take part in the comparison.
bool SamePlace(const MemoPlace& place, const HostId& host)
{
    return place.address == host.address && place.port == (host.port & 0xFFFF);
}

}  // namespace

PlaceChecks::Standing PlaceChecks::Ask(const std::string& identity, const MemoPlace& place, DWORD now)
{
    if (const auto silent = m_silent.find(identity); silent != m_silent.end()) {
        if (silent->second.address == place.address && silent->second.port == place.port) return Standing::kSilent;
        // The silence was noted for another place, so it says nothing about this one and a new
        // check may start.
        m_silent.erase(silent);
    }
    if (m_pending.count(identity) != 0 || m_pending.size() >= kMaxPending) return Standing::kWaiting;
    // A sliding window: starts from the last 1000 ms count against the limit. Unsigned subtraction
    // keeps the age right when the tick count wraps.
    std::erase_if(m_recentStarts, [now](DWORD start) { return now - start >= 1000; });
    if (m_recentStarts.size() >= static_cast<std::size_t>(kStartsPerSecond)) return Standing::kWaiting;
    m_recentStarts.push_back(now);
    m_pending[identity] = Check{place, now, false, false};
    return Standing::kStarted;
}

bool PlaceChecks::NoteExit(const std::string& identity)
{
    const auto pending = m_pending.find(identity);
    if (pending == m_pending.end()) return false;
    pending->second.exitHeard = true;
    return true;
}

void PlaceChecks::Heard(const HostId& host, const std::string& identity)
{
    const auto answers = [&](const std::string& checked, const MemoPlace& place) {
        return SamePlace(place, host) && (identity.empty() || identity == checked);
    };
    std::erase_if(m_pending, [&](const auto& entry) { return answers(entry.first, entry.second.place); });
    std::erase_if(m_silent, [&](const auto& entry) { return answers(entry.first, entry.second); });
}

PlaceChecks::Due PlaceChecks::Tick(DWORD now)
{
    Due due;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        Check& check = it->second;
        // The end is tested before the repeat, so a check first seen at 3000 ms or later ends
        // without repeating.
        if (now - check.started >= kWaitMs) {
            due.silent.push_back(it->first);
            if (check.exitHeard) due.gone.emplace_back(it->first, check.place);
            m_silent[it->first] = check.place;
            // The key and place are copied out above because erasing destroys the entry they live
            // in.
            it = m_pending.erase(it);
            continue;
        }
        if (!check.repeated && now - check.started >= kRepeatMs) {
            check.repeated = true;
            due.repeat.push_back(check.place);
        }
        ++it;
    }
    return due;
}

void PlaceChecks::Forget(const std::string& identity)
{
    m_pending.erase(identity);
    m_silent.erase(identity);
}
