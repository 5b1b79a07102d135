#pragma once
// A short text that names a peer's RSA public key, kept beside a mark to tell later whether a claimant
// holds the same key.
#include "platform/win_types.h"

#include <span>
#include <string>

// The first 16 bytes of SHA-256 over the exponent (4 bytes, big-endian) and the modulus, in hex.
std::string KeyFingerprint(std::span<const BYTE> modulus, DWORD exponent);
