/*
 * Decides whether a datagram may join what the socket holds unsent, trying the cheap tests before
 * the address lookup.
 */
#include "net/send_room.h"

void SendRoom::SetBufferSize(std::size_t granted)
{
    if (granted > 0) m_bufferSize = granted;
}

bool SendRoom::Allows(const HostId& to, std::size_t unsent, DWORD now)
{
    // With the usual 2 MB, anything below 131072 unsent bytes passes without asking the class.
    if (unsent < StrangersPart()) return true;
    const SourceClass toClass = m_classOf ? m_classOf(to) : SourceClass::kStranger;
    if (toClass == SourceClass::kMarked) return true;
    if (unsent < (toClass == SourceClass::kListed ? ListedPart() : StrangersPart())) return true;
    if (KnownToResolve(to.address, now)) return true;
    ++m_refused;
    return false;
}

bool SendRoom::KnownToResolve(DWORD address, DWORD now)
{
    if (!m_waitsForArp(address)) {
        if (m_resolvedAt.size() >= kResolvedKept)
            std::erase_if(m_resolvedAt, [now](const auto& seen) { return now - seen.second >= kResolvedForMs; });
        // A full table still renews the addresses it holds; a new one is allowed but not
        // remembered.
        if (m_resolvedAt.size() < kResolvedKept || m_resolvedAt.count(address) != 0) m_resolvedAt[address] = now;
        return true;
    }
    const auto seen = m_resolvedAt.find(address);
    return seen != m_resolvedAt.end() && now - seen->second < kResolvedForMs;
}
