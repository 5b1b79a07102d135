#pragma once
// Settings holding freshly made key sets, as a messenger's start-up leaves them, without an engine
// window: each owner gets its own containers so that two messengers in one test keep different keys.
#include "common/key_set.h"
#include "common/settings.h"
#include "net/buddy_record.h"
#include "platform/crypto_provider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

inline void MakeKeySet(const std::string& owner, DWORD bits, DWORD capability, KeySet* set)
{
    const std::string container = "test." + std::to_string(bits) + "." + owner;
    const char* provider = bits > 512 ? MS_ENHANCED_PROV_A : MS_DEF_PROV_A;
    CryptAcquireContextA(&set->provider, container.c_str(), provider, PROV_RSA_FULL, CRYPT_DELETEKEYSET);
    ASSERT_TRUE(
        CryptAcquireContextA(&set->provider, container.c_str(), provider, PROV_RSA_FULL, CRYPT_NEWKEYSET));
    ASSERT_TRUE(
        CryptGenKey(set->provider, AT_KEYEXCHANGE, (bits << 16) | CRYPT_EXPORTABLE, &set->privateKey));
    std::vector<BYTE> blob(2048);
    DWORD length = static_cast<DWORD>(blob.size());
    ASSERT_TRUE(CryptExportKey(set->privateKey, 0, PUBLICKEYBLOB, 0, blob.data(), &length));
    RSAPUBKEY head;
    std::memcpy(&head, blob.data() + sizeof(BLOBHEADER), sizeof head);
    const BYTE* modulus = blob.data() + sizeof(BLOBHEADER) + sizeof(RSAPUBKEY);
    set->publicKey.modulus.assign(modulus, modulus + head.bitlen / 8);
    set->publicKey.exponent = head.pubexp;
    set->publicKey.capability = capability;
}

// A recipient record holding the peer's public key as a key answer leaves it.
inline void GivePeerKey(BuddyRecord* buddy, const KeySet& peerKeys, DWORD peerCapability)
{
    FreePeerModulus(buddy);
    const std::vector<BYTE>& modulus = peerKeys.publicKey.modulus;
    buddy->peerModulus = new BYTE[modulus.size()];
    std::memcpy(buddy->peerModulus, modulus.data(), modulus.size());
    buddy->peerModulusLength = static_cast<LONG>(modulus.size());
    buddy->peerExponent = peerKeys.publicKey.exponent;
    buddy->peerCapability = peerCapability;
}

// Settings at their defaults with the chosen key sets; the keys go with the object.
class KeyedSettings : public CSettings {
public:
    KeyedSettings(const std::string& owner, bool withBase, bool withEnhanced)
    {
        ResetToDefaults();
        if (withBase) MakeKeySet(owner, 512, kBaseSetCapability, &baseKeys);
        if (withEnhanced) MakeKeySet(owner, 1024, kEnhancedSetCapability, &enhancedKeys);
    }
    ~KeyedSettings()
    {
        for (KeySet* set : {&baseKeys, &enhancedKeys}) {
            if (set->privateKey != 0) CryptDestroyKey(set->privateKey);
            if (set->provider != 0) CryptReleaseContext(set->provider, 0);
        }
    }
    KeyedSettings(const KeyedSettings&) = delete;
    KeyedSettings& operator=(const KeyedSettings&) = delete;
};
