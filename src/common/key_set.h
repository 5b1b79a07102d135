#pragma once
// One RSA key set of the messenger, the 512-bit Base set or the 1024-bit Enhanced set: its open key
// container, the public key that peers are given, and the container's exchange key pair.
#include "platform/crypto_provider.h"

#include <vector>

// Capability bits: what a key set, the messenger or a peer can do.
constexpr DWORD kCapabilityRsa512 = 0x1;
constexpr DWORD kCapabilityRsa1024 = 0x2;
constexpr DWORD kCapabilityRc2 = 0x1000;
constexpr DWORD kCapabilityBlowfish = 0x20000;
constexpr DWORD kBaseSetCapability = kCapabilityRc2 | kCapabilityRsa512;            // 0x1001
constexpr DWORD kEnhancedSetCapability = kCapabilityBlowfish | kCapabilityRsa1024;  // 0x20002

struct PublicKeyRecord {
    std::vector<BYTE> modulus;  // least significant byte first; empty when the set has no usable key
    DWORD exponent = 0;
    DWORD capability = 0;  // 0 when the set has no usable key
};

struct KeySet {
    HCRYPTPROV provider = 0;  // 0 while the container is closed
    PublicKeyRecord publicKey;
    HCRYPTKEY privateKey = 0;  // 0 when none

    bool IsUsable() const { return !publicKey.modulus.empty(); }
};
