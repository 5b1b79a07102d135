/*
 * Keeps a bounded queue of asked hosts, each under its HostKey number with an empty fingerprint
 * that Give fills in and KeyOf reads back.
 */
#include "net/claimant_keys.h"

#include <algorithm>

bool ClaimantKeys::Ask(const HostId& host)
{
    const std::uint64_t key = HostKey(host);
    if (std::any_of(m_asked.begin(), m_asked.end(), [key](const auto& asked) { return asked.first == key; }))
        return false;
    // The oldest ask makes room; an answer from that host is then refused by Give, and the host
    // may be asked again.
    if (m_asked.size() >= kAsked) m_asked.pop_front();
    m_asked.emplace_back(key, std::string());
    return true;
}

bool ClaimantKeys::Give(const HostId& host, const std::string& fingerprint)
{
    const std::uint64_t key = HostKey(host);
    for (auto& [asked, given] : m_asked)
        if (asked == key) {
            if (given == fingerprint) return false;
            given = fingerprint;
            return true;
        }
    return false;
}

std::string ClaimantKeys::KeyOf(const HostId& host) const
{
    const std::uint64_t key = HostKey(host);
    for (const auto& [asked, given] : m_asked)
        if (asked == key) return given;
    return {};
}
