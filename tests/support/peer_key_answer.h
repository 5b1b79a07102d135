#pragma once
// The body of a public-key answer (0x73) as a peer writes it for one of its key sets.
#include "common/hex_text.h"
#include "common/key_set.h"

#include <cstdio>
#include <string>

inline std::string PeerKeyAnswer(DWORD capability, const KeySet& keys)
{
    char head[32];
    std::snprintf(head, sizeof head, "%X:%X-", static_cast<unsigned>(capability),
                  static_cast<unsigned>(keys.publicKey.exponent));
    std::string digits(2 * keys.publicKey.modulus.size() + 1, '\0');
    BytesToHexReversed(keys.publicKey.modulus.data(), static_cast<int>(keys.publicKey.modulus.size()),
                       digits.data());
    return head + std::string(digits.c_str());
}
