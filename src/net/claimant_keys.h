#pragma once
// The public keys of claimants the program asked for one (net/engine/mark_claims.cpp), so that a move
// offer can say whether the key is the one kept beside the mark. Only keys asked for are taken, and
// only the latest kAsked asks are kept: a peer cannot fill this by sending keys unasked.
#include "net/buddy_record.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

class ClaimantKeys {
public:
    static constexpr std::size_t kAsked = 64;

    // True when the host was not asked yet: the caller sends the request.
    bool Ask(const HostId& host);
    // The host gave its key's fingerprint: true when it was asked and the key is new.
    bool Give(const HostId& host, const std::string& fingerprint);
    // Empty while the host gave none.
    std::string KeyOf(const HostId& host) const;

private:
    std::deque<std::pair<std::uint64_t, std::string>> m_asked;
};
