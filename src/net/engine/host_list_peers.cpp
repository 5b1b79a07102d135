/*
 * Keeps two independent records: the offers made to others, by address and port, and the single
 * host this side is asking. Offer opens an entry, MayServe tests it and Served advances or ends
 * it; Ask, WasAsked and CloseRequests do the like for requests.
 */
#include "net/engine/host_list_peers.h"

namespace {

std::pair<DWORD, DWORD> KeyOf(const HostId& host)
{
    return {host.address, host.port};
}

}  // namespace

bool HostListPeers::Offer(const HostId& host, DWORD now)
{
    if (!m_offerRate.Allow(host.address, now)) return false;
    // Offers whose period ended are over; what is left is bounded by the rate's keys.
    for (auto it = m_offers.begin(); it != m_offers.end();)
        it = now - it->second.at > kPeriodSeconds ? m_offers.erase(it) : std::next(it);
    // A full table still lets a host already in it renew its offer.
    if (m_offers.size() >= kMaxTracked && m_offers.count(KeyOf(host)) == 0) return false;
    m_offers[KeyOf(host)] = Offered{now, 0};
    return true;
}

bool HostListPeers::MayServe(const HostId& host, int start, DWORD now) const
{
    const auto found = m_offers.find(KeyOf(host));
    // After Served stored 40, only a request from 40 passes; a repeated 0 is refused.
    return found != m_offers.end() && now - found->second.at <= kPeriodSeconds && found->second.nextStart == start;
}

void HostListPeers::Served(const HostId& host, int nextStart)
{
    const auto found = m_offers.find(KeyOf(host));
    if (found == m_offers.end()) return;
    if (nextStart <= 0)
        m_offers.erase(found);
    else
        found->second.nextStart = nextStart;
}

bool HostListPeers::Ask(const HostId& host, DWORD tick)
{
    // A host asked that let its window pass without an answer no longer stands in the way.
    if (m_asking && m_asked != KeyOf(host) && tick - m_askedAt <= kAnswerWindowMs) return false;
    m_asking = true;
    m_asked = KeyOf(host);
    m_askedAt = tick;
    return true;
}

bool HostListPeers::WasAsked(const HostId& host, DWORD tick) const
{
    // The unsigned difference stays right when the tick count wraps to 0.
    return m_asking && m_asked == KeyOf(host) && tick - m_askedAt <= kAnswerWindowMs;
}

bool HostListPeers::MayCheckListedHost()
{
    if (m_checked >= kMaxCheckedHosts) return false;
    ++m_checked;
    return true;
}

void HostListPeers::CloseRequests()
{
    m_asking = false;
    // The next exchange gets its full allowance again.
    m_checked = 0;
}
