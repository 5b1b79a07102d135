// The protected copy of the Enhanced set's private key in the settings' key store, which brings the
// same key pair back when its key container is lost.
#include "common/blowfish.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "net/engine/msg_engine_class.h"
#include "net/engine/rsa_keys.h"
#include "platform/data_protection.h"

#include <cstring>

namespace {

// Protection types of the stored copy.
constexpr int kProtectedBySeed = 2;  // a seed record under the user's protection, the blob under Blowfish
constexpr int kUnprotected = 3;      // the blob as it is; read, never written

// The seed record: a marker that is not checked when read, then the 16-byte Blowfish key.
constexpr char kSeedMarker[] = "tovik:";
constexpr DWORD kSeedMarkerLength = 6;
constexpr DWORD kSeedKeyLength = 16;
constexpr DWORD kSeedLength = kSeedMarkerLength + kSeedKeyLength;
constexpr char kSeedDescription[] = "tovik";
constexpr DWORD kSeedProtectFlags = CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE;
constexpr int kBlobCipherOptions = CBlowfish::kOptionCbc | CBlowfish::kOptionPkcs5Padding;

}  // namespace

BOOL CMsgEngine::RestorePrivateKey(BYTE* out, DWORD* length)
{
    const CSettings& settings = *m_pSettings;
    const std::vector<BYTE>& stored = settings.PRIVBLOB_STR;
    if (stored.empty() || stored.size() > kKeyBlobRoom) return FALSE;
    if (settings.PRIVTYPE_STR == kUnprotected) {
        std::memcpy(out, stored.data(), stored.size());
        *length = static_cast<DWORD>(stored.size());
        return TRUE;
    }
    // Type 1 has no readable form: its key was never kept. Any other type is unknown.
    if (settings.PRIVTYPE_STR != kProtectedBySeed || settings.PRIVSEED_STR.empty()) return FALSE;

    std::vector<BYTE> seed;
    if (!CryptUnprotectData(settings.PRIVSEED_STR, kSeedProtectFlags, seed)) return FALSE;
    const bool seedWhole = seed.size() == kSeedLength;
    const CBlowfish cipher(seedWhole ? seed.data() + kSeedMarkerLength : nullptr,
                           seedWhole ? kSeedKeyLength : 0);
    SecureZeroMemory(seed.data(), seed.size());
    if (!seedWhole) return FALSE;
    *length = cipher.Decrypt(stored.data(), out, static_cast<DWORD>(stored.size()), kBlobCipherOptions);
    return *length != 0;
}

BOOL CMsgEngine::StorePrivateKey(const BYTE* blob, DWORD length)
{
    CSettings& settings = *m_pSettings;
    settings.PRIVBLOB_STR.clear();
    settings.PRIVSEED_STR.clear();
    if (settings.PRIVTYPE_STR == kUnprotected) return FALSE;
    // Type 1 has no form that can be read back: the copy is written protected, as type 2.
    settings.PRIVTYPE_STR = kProtectedBySeed;
    if (CBlowfish::GetPaddedLength(length, kBlobCipherOptions) > kKeyBlobRoom) return FALSE;

    BYTE seed[kSeedLength];
    std::memcpy(seed, kSeedMarker, kSeedMarkerLength);
    const HCRYPTPROV provider =
        settings.enhancedKeys.provider != 0 ? settings.enhancedKeys.provider : settings.baseKeys.provider;
    std::vector<BYTE> protectedSeed;
    const bool sealed = CryptGenRandom(provider, kSeedKeyLength, seed + kSeedMarkerLength) &&
                        CryptProtectData(seed, kSeedDescription, kSeedProtectFlags, protectedSeed);
    const CBlowfish cipher(seed + kSeedMarkerLength, kSeedKeyLength);
    SecureZeroMemory(seed, sizeof seed);
    if (!sealed) return FALSE;

    std::vector<BYTE> cipherText(CBlowfish::GetPaddedLength(length, kBlobCipherOptions));
    cipherText.resize(cipher.Encrypt(blob, cipherText.data(), length, kBlobCipherOptions));
    if (cipherText.empty()) return FALSE;
    settings.PRIVSEED_STR = std::move(protectedSeed);
    settings.PRIVBLOB_STR = std::move(cipherText);
    settings.Save(kSaveKeyStore, TRUE, FALSE);
    return TRUE;
}
