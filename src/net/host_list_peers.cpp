/*
 * Limits the exchange of host lists. Offered and MayServe share m_served, which records when a
 * host got an offer and how many answers it had in its period, while MakeRoom bounds its size. Ask
 * and WasAsked use a separate, also bounded set.
 */
#include "net/host_list_peers.h"

namespace {

std::pair<DWORD, DWORD> KeyOf(const HostId& host)
{
    return {host.address, host.port};
}

}  // namespace

void HostListPeers::Offered(const HostId& host, DWORD now)
{
    if (m_served.count(KeyOf(host)) == 0 && !MakeRoom(now)) return;
    m_served[KeyOf(host)].offeredAt = now;
}

bool HostListPeers::MayServe(const HostId& host, bool known, DWORD now)
{
    auto found = m_served.find(KeyOf(host));
    // An offeredAt of 0 means no offer was made.
    const bool offered = found != m_served.end() && found->second.offeredAt != 0 &&
                         now - found->second.offeredAt <= kPeriodSeconds;
    if (!known && !offered) return false;
    if (found == m_served.end()) {
        if (!MakeRoom(now)) return false;
        found = m_served.emplace(KeyOf(host), Served{}).first;
    }
    Served& served = found->second;
    // Without answers the period has not begun, so it starts with this one.
    if (served.answers == 0 || now - served.periodStart > kPeriodSeconds) {
        served.periodStart = now;
        served.answers = 0;
    }
    if (served.answers >= kAnswersPerPeriod) return false;
    ++served.answers;
    return true;
}

bool HostListPeers::MakeRoom(DWORD now)
{
    if (m_served.size() < kMaxTracked) return true;
    for (auto it = m_served.begin(); it != m_served.end();) {
        const Served& s = it->second;
        // Both times must be old, so neither a fresh offer nor a running count is forgotten.
        const bool idle = now - s.periodStart > kPeriodSeconds && now - s.offeredAt > kPeriodSeconds;
        it = idle ? m_served.erase(it) : std::next(it);
    }
    return m_served.size() < kMaxTracked;
}

bool HostListPeers::Ask(const HostId& host)
{
    // A host already asked is accepted even when the set is full.
    if (WasAsked(host)) return true;
    if (m_asked.size() >= kMaxAsked) return false;
    m_asked.insert(KeyOf(host));
    return true;
}

bool HostListPeers::WasAsked(const HostId& host) const
{
    return m_asked.count(KeyOf(host)) != 0;
}
