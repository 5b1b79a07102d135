/*
 * Keeps the identities in one set for the process, made on first use; an empty identity is neither
 * stored nor found.
 */
#include "net/shaken_peers.h"

#include <set>
#include <string>

namespace {
std::set<std::string, std::less<>>& ShakenPeers()
{
    static std::set<std::string, std::less<>> peers;
    return peers;
}
}  // namespace

void RememberShakenPeer(std::string_view identity)
{
    if (!identity.empty()) ShakenPeers().emplace(identity);
}

bool IsShakenPeer(std::string_view identity)
{
    return !identity.empty() && ShakenPeers().contains(identity);
}
