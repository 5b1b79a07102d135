// Opening, proving and re-creating the engine's two RSA key sets when its window is created.
#include "net/engine/rsa_keys.h"

#include "common/error_boxes.h"
#include "common/settings.h"
#include "net/engine/key_set_proofs.h"
#include "net/engine/msg_engine_class.h"
#include "net/msg_manager.h"
#include "platform/clock.h"
#include "platform/message_box.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr int kBaseBits = 512;
constexpr int kEnhancedBits = 1024;
// Retries that follow the first load. With 3, InitRsaKeys loads the keys at most four times and
// pauses three times, about three seconds in which the calling thread is blocked.
constexpr int kMaxTries = 3;
constexpr DWORD kRetryPauseMs = 1000;

// Access flags tried in order until a container opens: machine scope, then (Base set only) user scope,
// first opening an existing container, then making a new one.
constexpr DWORD kBaseOpenFlags[] = {CRYPT_MACHINE_KEYSET, 0, CRYPT_NEWKEYSET | CRYPT_MACHINE_KEYSET,
                                    CRYPT_NEWKEYSET};
constexpr DWORD kEnhancedOpenFlags[] = {CRYPT_MACHINE_KEYSET, CRYPT_NEWKEYSET | CRYPT_MACHINE_KEYSET};

// Only a set whose container opened but whose key is not usable is tried again. A set with no
// provider is left out, so when neither container opens, InitRsaKeys goes straight to the user's
// question without pausing.
bool NeedsAnotherTry(const KeySet& set)
{
    return set.provider != 0 && !set.IsUsable();
}

void ReleaseProvider(KeySet& set)
{
    if (set.provider != 0) CryptReleaseContext(set.provider, 0);
    set.provider = 0;
}

void DestroyPrivateKey(KeySet& set)
{
    if (set.privateKey != 0) CryptDestroyKey(set.privateKey);
    set.privateKey = 0;
}

void DropPublicKey(KeySet& set)
{
    set.publicKey = PublicKeyRecord{};
}

// Replaces the set's public-key record with what its key pair exports.
BOOL ExportPublicKey(KeySet& set, DWORD capability)
{
    // The blob holds a PUBLICKEYSTRUC (8 bytes), an RSAPUBKEY (12 bytes) and then the modulus,
    // least significant byte first. A 512-bit key gives 512 / 8 = 64 modulus bytes and a blob of
    // 84; a 1024-bit key gives 128 and 148.
    BYTE blob[kKeyBlobRoom];
    DWORD length = sizeof blob;
    if (!CryptExportKey(set.privateKey, 0, PUBLICKEYBLOB, 0, blob, &length)) return FALSE;
    constexpr DWORD kHeadSize = sizeof(PUBLICKEYSTRUC) + sizeof(RSAPUBKEY);
    RSAPUBKEY rsa;
    std::memcpy(&rsa, blob + sizeof(PUBLICKEYSTRUC), sizeof rsa);
    const DWORD modulusLength = rsa.bitlen / 8;
    // The modulus length comes from the blob itself, so it is checked against the bytes really
    // exported before anything is copied. On any failure the set's former record stays as it was.
    if (length < kHeadSize || modulusLength == 0 || modulusLength > length - kHeadSize) return FALSE;
    set.publicKey.modulus.assign(blob + kHeadSize, blob + kHeadSize + modulusLength);
    set.publicKey.exponent = rsa.pubexp;
    set.publicKey.capability = capability;
    return TRUE;
}

}  // namespace

// Returns TRUE when at least one of the two sets is usable, so one failing set alone does not make
// it fail.
BOOL CMsgEngine::InitRsaKeys()
{
    KeySet& base = m_pSettings->baseKeys;
    KeySet& enhanced = m_pSettings->enhancedKeys;
    base.provider = 0;
    enhanced.provider = 0;
    // The provider is linked in, so there are no entry points to load and none can be missing.
    LoadKeyPairs(0);

    bool gaveUp = false;
    for (int tries = 1; NeedsAnotherTry(base) || NeedsAnotherTry(enhanced); ++tries) {
        if (tries > kMaxTries) {
            gaveUp = true;
            break;
        }
        ReleaseProvider(base);
        ReleaseProvider(enhanced);
        Sleep(kRetryPauseMs);
        // Only the last retry reports its errors; the earlier ones stay silent, as their failure
        // may still pass.
        LoadKeyPairs(tries == kMaxTries ? kKeyReport : 0);
    }
    // The question also comes up when one set works but the other still fails after the last
    // retry. On OK, only a set that is not usable has its containers deleted; a working one keeps
    // its key pair.
    if (gaveUp || (!base.IsUsable() && !enhanced.IsUsable())) {
        if (MessageBox(GetSafeHwnd(), "RSA 错误. 是否重新建立 RSA key?", "提示", MB_OKCANCEL) == IDOK)
            LoadKeyPairs(kKeyRecreate | kKeyReport);
    }
    return base.IsUsable() || enhanced.IsUsable();
}

// Opens both sets, then proves each usable one. The results of OpenKeySet are not looked at,
// because an opened container does not yet mean a working key: IsUsable decides.
BOOL CMsgEngine::LoadKeyPairs(int flags)
{
    KeySet& base = m_pSettings->baseKeys;
    KeySet& enhanced = m_pSettings->enhancedKeys;
    OpenKeySet(kEnhancedBits, flags);
    OpenKeySet(kBaseBits, flags);

    const bool report = (flags & kKeyReport) != 0;
    if (enhanced.IsUsable() && !ProveEnhancedSet(enhanced, report)) DropPublicKey(enhanced);
    if (base.IsUsable() && !ProveBaseSet(base, report)) DropPublicKey(base);
    // OpenKeySet fetches or generates a key only while privateKey is 0, so the handle of a failed
    // set must go, or the next load would keep using the failing key.
    for (KeySet* set : {&base, &enhanced}) {
        if (!set->IsUsable()) DestroyPrivateKey(*set);
    }
    return base.IsUsable() || enhanced.IsUsable();
}

// Opens the container of one set and fills in its private key and public-key record. TRUE says
// only that a container opened: the steps after that may fail and still end in TRUE. Any size
// other than kBaseBits selects the enhanced set.
BOOL CMsgEngine::OpenKeySet(int bits, int flags)
{
    CSettings& settings = *m_pSettings;
    const bool isBase = bits == kBaseBits;
    const bool report = (flags & kKeyReport) != 0;
    KeySet& set = isBase ? settings.baseKeys : settings.enhancedKeys;
    const char* providerName = isBase ? MS_DEF_PROV_A : MS_ENHANCED_PROV_A;
    char container[128];
    // The key size and the user name are both part of the container name, so the two sets, and
    // different users on one machine, do not share a key pair.
    std::snprintf(container, sizeof container, "tovik.rsa%d.%s", bits, m_pMsgManager->m_userName);

    if ((flags & kKeyRecreate) != 0 && set.provider != 0 && !set.IsUsable()) {
        ReleaseProvider(set);
        // Deleting a key set yields no usable handle, so there is nothing to release afterwards.
        // Both scopes are deleted, since the open flags may have found or made the container in
        // either.
        HCRYPTPROV deleted = 0;
        if (!CryptAcquireContextA(&deleted, container, providerName, PROV_RSA_FULL,
                                  CRYPT_DELETEKEYSET | CRYPT_MACHINE_KEYSET) &&
            report)
            ShowLastErrorBox("CryptAcquireContext(destroy)");
        CryptAcquireContextA(&deleted, container, providerName, PROV_RSA_FULL, CRYPT_DELETEKEYSET);
        // A new key pair is asked for: a stored copy would only bring the failing one back.
        if (!isBase) settings.PRIVBLOB_STR.clear();
    }

    const DWORD* openFlags = isBase ? kBaseOpenFlags : kEnhancedOpenFlags;
    const std::size_t openTries = isBase ? std::size(kBaseOpenFlags) : std::size(kEnhancedOpenFlags);
    // Stops at the first flags that work. Existing containers come first because CRYPT_NEWKEYSET
    // makes an empty one, which would mean a new key pair.
    for (std::size_t i = 0; i < openTries; ++i) {
        set.provider = 0;
        if (CryptAcquireContextA(&set.provider, container, providerName, PROV_RSA_FULL, openFlags[i])) break;
    }
    if (set.provider == 0) {
        if (isBase && report) ShowLastErrorBox("CryptAcquireContext");
        return FALSE;
    }

    // For the enhanced set, a private key kept in the settings takes precedence over the pair in
    // the container.
    if (!isBase && !settings.PRIVBLOB_STR.empty()) {
        BYTE blob[kKeyBlobRoom];
        DWORD length = 0;
        const bool storedInClear = settings.PRIVTYPE_STR == 3;
        if (RestorePrivateKey(blob, &length)) {
            DestroyPrivateKey(set);
            if (!CryptImportKey(set.provider, blob, length, 0, CRYPT_EXPORTABLE, &set.privateKey)) {
                set.privateKey = 0;
                if (report) ShowLastErrorBox("CryptImportKey(blob)");
                // After a failed import the container is opened afresh, and the steps below fall
                // back to the pair it holds or to a new one.
                ReleaseProvider(set);
                CryptAcquireContextA(&set.provider, container, providerName, PROV_RSA_FULL,
                                     CRYPT_MACHINE_KEYSET);
            } else if (storedInClear) {
                // A private key found in the settings unprotected is stored again, protected.
                settings.PRIVTYPE_STR = 2;
                StorePrivateKey(blob, length);
            }
        }
        // The blob held a private key in plain form; SecureZeroMemory is used because a plain
        // memset before the end of the scope could be optimized away.
        SecureZeroMemory(blob, sizeof blob);
        // A stored key that gave no handle is forgotten. The empty string then lets the end of
        // this method store the key that is fetched or generated instead.
        if (set.privateKey == 0) settings.PRIVBLOB_STR.clear();
    }

    // Runs only when no key was imported. The container's own pair is preferred and a new one is
    // generated only when there is none. It must be exportable, or the private-key export below
    // would fail.
    if (set.privateKey == 0 && !CryptGetUserKey(set.provider, AT_KEYEXCHANGE, &set.privateKey) &&
        !CryptGenKey(set.provider, CALG_RSA_KEYX, CRYPT_EXPORTABLE, &set.privateKey)) {
        set.privateKey = 0;
        if (report) ShowLastErrorBox("CryptGenKey");
    }

    if (!ExportPublicKey(set, isBase ? kBaseSetCapability : kEnhancedSetCapability) && report)
        ShowLastErrorBox("CryptExportKey");

    // Keeps a copy of the enhanced private key in the settings when none is there, as on a first
    // run, so that a later start can import it. If the export fails, nothing is stored and the set
    // remains as it is.
    if (!isBase && settings.PRIVBLOB_STR.empty() && set.privateKey != 0) {
        BYTE blob[kKeyBlobRoom];
        DWORD length = sizeof blob;
        if (CryptExportKey(set.privateKey, 0, PRIVATEKEYBLOB, 0, blob, &length))
            StorePrivateKey(blob, length);
        SecureZeroMemory(blob, sizeof blob);
    }
    return TRUE;
}
