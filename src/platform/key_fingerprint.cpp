/*
 * Hashes an RSA public key with OpenSSL and writes the leading part of the digest as 32 upper-case
 * hex digits.
 */
#include "platform/key_fingerprint.h"

#include <openssl/evp.h>

#include <cstdio>
#include <vector>

std::string KeyFingerprint(std::span<const BYTE> modulus, DWORD exponent)
{
    // Exponent 65537 goes in as 00 01 00 01.
    std::vector<BYTE> input{static_cast<BYTE>(exponent >> 24), static_cast<BYTE>(exponent >> 16),
                            static_cast<BYTE>(exponent >> 8), static_cast<BYTE>(exponent)};
    input.insert(input.end(), modulus.begin(), modulus.end());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // An empty string means that hashing failed, so it names no key.
    if (EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length < 16)
        return {};
    std::string text;
    char pair[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", digest[i]);
        text += pair;
    }
    return text;
}
