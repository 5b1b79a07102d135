/*
 * Keeps providers and keys behind integer handles and carries out key generation, storage, import,
 * export and encryption on them. A call checks its arguments, looks its handle up under
 * g_handleMutex, and then works outside the lock on a copied Provider or a shared Key, leaving
 * through Fail when something is wrong. New keys enter the table through AddRsaKey or
 * AddSessionKey, and exchange key pairs that are generated or imported pass through StoreKeyPair
 * first. A provider handle must be acquired before keys can be made or imported, but keys hold no
 * link to it and outlive its release.
 */
#include "platform/crypto_provider.h"

#include "platform/crypto_ciphers.h"
#include "platform/file_system.h"
#include "platform/key_containers.h"
#include "platform/last_error.h"
#include "platform/rsa_key_blobs.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <string>

namespace {

// The two providers differ only in their default key lengths.
struct ProviderDefaults {
    // Both lengths apply only when CryptGenKey is given no length in the upper half of its flags.
    DWORD rsaBits;
    DWORD rc2Bits;
};
constexpr ProviderDefaults kBaseDefaults{512, 40};
constexpr ProviderDefaults kEnhancedDefaults{1024, 128};

// RC2 as the providers apply it by default: an effective key length of 40 bits whatever the key's
// length, and a 40-bit key followed by 11 bytes of zero salt.
constexpr DWORD kRc2EffectiveBits = 40;
constexpr DWORD kRc2SaltedKeyBytes = 5;
constexpr DWORD kRc2SaltBytes = 11;
// These bounds hold for generated keys (40 to 128 bits) and for keys unwrapped from a SIMPLEBLOB
// alike.
constexpr DWORD kRc2MinKeyBytes = 5;
constexpr DWORD kRc2MaxKeyBytes = 16;

// RSA PKCS#1 v1.5 padding takes 11 bytes of the modulus.
constexpr DWORD kPkcs1Overhead = 11;
// 8 + 4 = 12 bytes; the wrapped key starts right after them.
constexpr std::size_t kSimpleBlobHeadSize = sizeof(BLOBHEADER) + sizeof(ALG_ID);

struct Provider {
    ProviderDefaults defaults;
    std::string containerPath;
};

// Holds either an RSA key or an RC2 session key. A null rsa marks a session key, and the functions
// below choose their path by that test alone. Keys are shared as const once they are in the table,
// so they can be used without the lock.
struct Key {
    RsaKey rsa;                    // RSA public key or key pair
    std::vector<BYTE> sessionKey;  // RC2 key bytes, salt not included
    // Checked when a private or session key is exported; a public key can be exported without it.
    bool exportable = false;

    ~Key() { OPENSSL_cleanse(sessionKey.data(), sessionKey.size()); }
};

std::mutex g_handleMutex;
// One counter serves both tables and is raised before use, so the first handle is 1 and a provider
// and a key do not share a number. CryptExportKey and CryptImportKey rely on 0 meaning that no
// wrapping key was given.
std::uintptr_t g_lastHandle = 0;
std::map<std::uintptr_t, Provider> g_providers;
std::map<std::uintptr_t, std::shared_ptr<const Key>> g_keys;

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Copies the entry out, so the caller can go on with the defaults and the path even if another
// thread releases the handle meanwhile.
bool FindProvider(HCRYPTPROV handle, Provider& provider)
{
    std::lock_guard lock(g_handleMutex);
    const auto found = g_providers.find(handle);
    if (found == g_providers.end()) return false;
    provider = found->second;
    return true;
}

// The returned reference keeps the key alive for the caller's whole operation, even if
// CryptDestroyKey removes the handle in between.
std::shared_ptr<const Key> FindKey(HCRYPTKEY handle)
{
    std::lock_guard lock(g_handleMutex);
    const auto found = g_keys.find(handle);
    return found != g_keys.end() ? found->second : nullptr;
}

HCRYPTKEY AddKey(std::shared_ptr<const Key> key)
{
    std::lock_guard lock(g_handleMutex);
    g_keys.emplace(++g_lastHandle, std::move(key));
    return g_lastHandle;
}

BOOL AddRsaKey(RsaKey rsa, bool exportable, HCRYPTKEY* handle)
{
    auto key = std::make_shared<Key>();
    key->rsa = std::move(rsa);
    key->exportable = exportable;
    *handle = AddKey(std::move(key));
    return TRUE;
}

BOOL AddSessionKey(std::vector<BYTE> bytes, bool exportable, HCRYPTKEY* handle)
{
    auto key = std::make_shared<Key>();
    key->sessionKey = std::move(bytes);
    key->exportable = exportable;
    *handle = AddKey(std::move(key));
    return TRUE;
}

const ProviderDefaults* DefaultsOf(const char* providerName)
{
    if (providerName == nullptr || std::strcmp(providerName, MS_DEF_PROV_A) == 0) return &kBaseDefaults;
    if (std::strcmp(providerName, MS_ENHANCED_PROV_A) == 0) return &kEnhancedDefaults;
    return nullptr;
}

// Makes the key pair the container's exchange key pair, in its file first.
BOOL StoreKeyPair(const Provider& provider, RsaKey rsa, bool exportable, HCRYPTKEY* handle)
{
    std::vector<BYTE> blob;
    if (!WriteRsaKeyBlob(rsa.get(), PRIVATEKEYBLOB, blob)) return Fail(NTE_FAIL);
    const bool written = WriteContainerKeyPair(provider.containerPath, blob, exportable);
    // The blob holds the private key in the clear, so it is wiped before the result of the write
    // is looked at. A failed write returns without a handle, so no caller gets a new pair that was
    // not stored.
    OPENSSL_cleanse(blob.data(), blob.size());
    if (!written) return Fail(NTE_FAIL);
    return AddRsaKey(std::move(rsa), exportable, handle);
}

bool RunRc2(bool encrypt, const Key& key, std::span<const BYTE> input, std::vector<BYTE>& output)
{
    std::vector<BYTE> material = key.sessionKey;
    // A 5-byte key grows to 16 bytes, the last 11 of them zero; longer keys go in unsalted. The
    // salt is added to this copy only, so an exported session key stays 5 bytes long.
    if (material.size() == kRc2SaltedKeyBytes) material.resize(kRc2SaltedKeyBytes + kRc2SaltBytes, 0);
    const bool ok = Rc2Cbc(encrypt, material, kRc2EffectiveBits, input, output);
    OPENSSL_cleanse(material.data(), material.size());
    return ok;
}

// Builds the blob for CryptExportKey. The value in error counts only when the result is false: it
// is set ahead of each group of checks to the code they share, so changing the order of the checks
// changes which code a caller sees.
bool MakeKeyBlob(const Key& key, const Key* wrappingKey, DWORD blobType, std::vector<BYTE>& blob,
                 DWORD& error)
{
    error = NTE_BAD_KEY;
    if (blobType == PUBLICKEYBLOB || blobType == PRIVATEKEYBLOB) {
        if (!key.rsa || wrappingKey != nullptr) return false;
        if (blobType == PRIVATEKEYBLOB) {
            // Tested before exportable, so a public key asked for as a pair gives NTE_BAD_KEY and
            // not NTE_BAD_KEY_STATE.
            if (!HasPrivateKey(key.rsa.get())) return false;
            if (!key.exportable) {
                error = NTE_BAD_KEY_STATE;
                return false;
            }
        }
        error = NTE_FAIL;
        return WriteRsaKeyBlob(key.rsa.get(), static_cast<BYTE>(blobType), blob);
    }
    if (blobType != SIMPLEBLOB) {
        error = NTE_BAD_TYPE;
        return false;
    }
    // Only session keys travel in a SIMPLEBLOB; an RSA key here still carries NTE_BAD_KEY from the
    // top.
    if (key.rsa) return false;
    if (!key.exportable) {
        error = NTE_BAD_KEY_STATE;
        return false;
    }
    if (wrappingKey == nullptr || !wrappingKey->rsa) {
        error = NTE_NO_KEY;
        return false;
    }
    std::vector<BYTE> wrapped;
    if (!RsaEncryptPkcs1(wrappingKey->rsa.get(), key.sessionKey, wrapped)) {
        error = NTE_FAIL;
        return false;
    }
    const BLOBHEADER header{SIMPLEBLOB, CUR_BLOB_VERSION, 0, CALG_RC2};
    const ALG_ID wrappingAlgorithm = CALG_RSA_KEYX;
    // Header, wrapping algorithm, then the wrapped key at full modulus length: with a 512-bit
    // wrapping key that is 8 + 4 + 64 = 76 bytes, however short the session key is.
    blob.resize(kSimpleBlobHeadSize);
    std::memcpy(blob.data(), &header, sizeof header);
    std::memcpy(blob.data() + sizeof header, &wrappingAlgorithm, sizeof wrappingAlgorithm);
    blob.insert(blob.end(), wrapped.begin(), wrapped.end());
    return true;
}

// Relies on CryptImportKey having checked that data is not null. The head is copied out with
// memcpy because the caller's bytes need not be aligned for the structures.
BOOL ImportSimpleBlob(const BYTE* data, DWORD length, HCRYPTKEY unwrappingKey, DWORD flags, HCRYPTKEY* handle)
{
    if (length < kSimpleBlobHeadSize) return Fail(NTE_BAD_DATA);
    BLOBHEADER header;
    ALG_ID wrappingAlgorithm;
    std::memcpy(&header, data, sizeof header);
    std::memcpy(&wrappingAlgorithm, data + sizeof header, sizeof wrappingAlgorithm);
    if (header.bVersion != CUR_BLOB_VERSION) return Fail(NTE_BAD_VER);
    if (header.aiKeyAlg != CALG_RC2 || wrappingAlgorithm != CALG_RSA_KEYX) return Fail(NTE_BAD_ALGID);
    const std::shared_ptr<const Key> unwrapping = FindKey(unwrappingKey);
    // A public key can wrap but not unwrap, so the handle must lead to a full key pair.
    if (!unwrapping || !unwrapping->rsa || !HasPrivateKey(unwrapping->rsa.get())) return Fail(NTE_NO_KEY);

    std::vector<BYTE> sessionKey;
    // What follows the head must be exactly one modulus long; a missing, short or overlong
    // remainder is refused by RsaDecryptPkcs1.
    if (!RsaDecryptPkcs1(unwrapping->rsa.get(),
                         std::span(data + kSimpleBlobHeadSize, length - kSimpleBlobHeadSize), sessionKey))
        return Fail(NTE_BAD_DATA);
    if (sessionKey.size() < kRc2MinKeyBytes || sessionKey.size() > kRc2MaxKeyBytes) {
        OPENSSL_cleanse(sessionKey.data(), sessionKey.size());
        return Fail(NTE_BAD_DATA);
    }
    return AddSessionKey(std::move(sessionKey), (flags & CRYPT_EXPORTABLE) != 0, handle);
}

}  // namespace

BOOL CryptAcquireContextA(HCRYPTPROV* provider, const char* container, const char* providerName,
                          DWORD providerType, DWORD flags)
{
    // The handle is cleared before the other checks, so later failures, and a successful deletion,
    // leave 0 in it.
    if (provider == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    *provider = 0;
    if (providerType != PROV_RSA_FULL) return Fail(NTE_BAD_PROV_TYPE);
    const ProviderDefaults* defaults = DefaultsOf(providerName);
    if (defaults == nullptr) return Fail(NTE_KEYSET_NOT_DEF);
    // Unknown flags are refused, and so is asking to create and delete in one call.
    if ((flags & ~(CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET | CRYPT_MACHINE_KEYSET)) != 0 ||
        (flags & (CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET)) == (CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET))
        return Fail(NTE_BAD_FLAGS);
    const std::string path =
        KeyContainerPath(container != nullptr ? container : "", (flags & CRYPT_MACHINE_KEYSET) != 0);
    if (path.empty()) return Fail(NTE_BAD_KEYSET);

    // Deletion ends here: it returns TRUE without opening a provider.
    if ((flags & CRYPT_DELETEKEYSET) != 0) {
        if (!PathExists(path)) return Fail(NTE_BAD_KEYSET);
        return RemovePath(path) ? TRUE : Fail(NTE_FAIL);
    }
    if ((flags & CRYPT_NEWKEYSET) != 0) {
        if (PathExists(path)) return Fail(NTE_EXISTS);
        if (!CreateKeyContainer(path)) return Fail(NTE_FAIL);
    } else if (!PathExists(path)) {
        return Fail(NTE_BAD_KEYSET);
    }
    std::lock_guard lock(g_handleMutex);
    // The lock is taken only now, after the file work, and covers the counter and the table
    // together, so the number handed back is the one just inserted.
    g_providers.emplace(++g_lastHandle, Provider{*defaults, path});
    *provider = g_lastHandle;
    return TRUE;
}

BOOL CryptReleaseContext(HCRYPTPROV provider, DWORD flags)
{
    if (flags != 0) return Fail(NTE_BAD_FLAGS);
    std::lock_guard lock(g_handleMutex);
    return g_providers.erase(provider) != 0 ? TRUE : Fail(NTE_BAD_UID);
}

BOOL CryptGenKey(HCRYPTPROV providerHandle, ALG_ID algorithm, DWORD flags, HCRYPTKEY* key)
{
    Provider provider;
    if (key == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    if (!FindProvider(providerHandle, provider)) return Fail(NTE_BAD_UID);
    const bool exportable = (flags & CRYPT_EXPORTABLE) != 0;
    // The upper 16 bits carry the key length: flags of 0x02000001 ask for 512 bits and an
    // exportable key.
    const DWORD requestedBits = flags >> 16;

    if (algorithm == AT_KEYEXCHANGE || algorithm == CALG_RSA_KEYX) {
        const DWORD bits = requestedBits != 0 ? requestedBits : provider.defaults.rsaBits;
        // A length from 384 to 1024 bits in steps of 16 passes. The length came in through the
        // flags, so a bad one is reported as bad flags.
        if (bits < kMinRsaBits || bits > kMaxRsaBits || bits % 16 != 0) return Fail(NTE_BAD_FLAGS);
        RsaKey rsa = GenerateRsaKey(bits);
        if (!rsa) return Fail(NTE_FAIL);
        return StoreKeyPair(provider, std::move(rsa), exportable, key);
    }
    if (algorithm != CALG_RC2) return Fail(NTE_BAD_ALGID);
    const DWORD bits = requestedBits != 0 ? requestedBits : provider.defaults.rc2Bits;
    // Whole bytes only, from 40 to 128 bits: 56 gives a 7-byte key, while 60 is refused.
    if (bits < 8 * kRc2MinKeyBytes || bits > 8 * kRc2MaxKeyBytes || bits % 8 != 0) return Fail(NTE_BAD_FLAGS);
    std::vector<BYTE> bytes(bits / 8);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return Fail(NTE_FAIL);
    return AddSessionKey(std::move(bytes), exportable, key);
}

// Reads the pair from the container's file at each call and gives it a new handle, so two calls
// give two handles that are destroyed separately.
BOOL CryptGetUserKey(HCRYPTPROV providerHandle, DWORD keySpec, HCRYPTKEY* key)
{
    Provider provider;
    if (key == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    if (!FindProvider(providerHandle, provider)) return Fail(NTE_BAD_UID);
    if (keySpec != AT_KEYEXCHANGE) return Fail(NTE_NO_KEY);
    std::vector<BYTE> blob;
    bool exportable = false;
    if (!ReadContainerKeyPair(provider.containerPath, blob, exportable)) return Fail(NTE_NO_KEY);
    DWORD error = 0;
    // A stored blob of another type counts as no key pair. The reader's own code in error is
    // dropped, and the caller sees NTE_NO_KEY in either case.
    RsaKey rsa = blob[0] == PRIVATEKEYBLOB ? ReadRsaKeyBlob(blob, error) : nullptr;
    OPENSSL_cleanse(blob.data(), blob.size());
    if (!rsa) return Fail(NTE_NO_KEY);
    return AddRsaKey(std::move(rsa), exportable, key);
}

BOOL CryptDestroyKey(HCRYPTKEY key)
{
    std::lock_guard lock(g_handleMutex);
    // Removes the handle only; the key's bytes are wiped when the last operation still using it
    // lets go.
    return g_keys.erase(key) != 0 ? TRUE : Fail(NTE_BAD_KEY);
}

BOOL CryptExportKey(HCRYPTKEY keyHandle, HCRYPTKEY wrappingKeyHandle, DWORD blobType, DWORD, BYTE* data,
                    DWORD* length)
{
    if (length == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    const std::shared_ptr<const Key> key = FindKey(keyHandle);
    if (!key) return Fail(NTE_BAD_KEY);
    std::shared_ptr<const Key> wrappingKey;
    // 0 means no wrapping key, while a handle that is not in the table is an error even for blob
    // types that need none.
    if (wrappingKeyHandle != 0 && !(wrappingKey = FindKey(wrappingKeyHandle))) return Fail(NTE_BAD_KEY);

    std::vector<BYTE> blob;
    DWORD error = 0;
    if (!MakeKeyBlob(*key, wrappingKey.get(), blobType, blob, error)) return Fail(error);
    const DWORD needed = static_cast<DWORD>(blob.size());
    BOOL result = TRUE;
    // The blob is built in full before this, so a call that only asks for the length fails for the
    // same reasons as a real export. The length needed is reported in all three cases: query, too
    // little room, and success.
    if (data != nullptr && *length < needed) {
        result = Fail(ERROR_MORE_DATA);
    } else if (data != nullptr) {
        std::memcpy(data, blob.data(), needed);
    }
    *length = needed;
    OPENSSL_cleanse(blob.data(), blob.size());
    return result;
}

BOOL CryptImportKey(HCRYPTPROV providerHandle, const BYTE* data, DWORD length, HCRYPTKEY unwrappingKey,
                    DWORD flags, HCRYPTKEY* key)
{
    Provider provider;
    if (key == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    if (!FindProvider(providerHandle, provider)) return Fail(NTE_BAD_UID);
    // Eight bytes are enough to read the type below; the branches check the rest for themselves.
    if (data == nullptr || length < sizeof(BLOBHEADER)) return Fail(NTE_BAD_DATA);
    const bool exportable = (flags & CRYPT_EXPORTABLE) != 0;

    switch (data[0]) {
        case SIMPLEBLOB:
            return ImportSimpleBlob(data, length, unwrappingKey, flags, key);
        case PUBLICKEYBLOB:
        case PRIVATEKEYBLOB: {
            if (unwrappingKey != 0) return Fail(NTE_BAD_KEY);  // no enciphered key pairs here
            DWORD error = 0;
            RsaKey rsa = ReadRsaKeyBlob(std::span(data, length), error);
            if (!rsa) return Fail(error);
            // A public key gets a handle only, with nothing stored; a key pair goes to the
            // container's file as well.
            if (data[0] == PUBLICKEYBLOB) return AddRsaKey(std::move(rsa), exportable, key);
            return StoreKeyPair(provider, std::move(rsa), exportable, key);
        }
        default:
            return Fail(NTE_BAD_TYPE);
    }
}

BOOL CryptEncrypt(HCRYPTKEY keyHandle, HCRYPTHASH hash, BOOL final, DWORD, BYTE* data, DWORD* length,
                  DWORD room)
{
    if (hash != 0) return Fail(NTE_BAD_HASH);
    if (!final) return Fail(NTE_BAD_FLAGS);  // whole messages only
    if (length == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    const std::shared_ptr<const Key> key = FindKey(keyHandle);
    if (!key) return Fail(NTE_BAD_KEY);

    DWORD needed;
    if (key->rsa) {
        needed = RsaModulusBytes(key->rsa.get());
        // The limit applies only when there is data, so a length query works with any value in
        // *length. A 512-bit key has a 64-byte modulus and takes at most 53 bytes.
        if (data != nullptr && *length > needed - kPkcs1Overhead) return Fail(NTE_BAD_LEN);
    } else {
        // Keeps the padded size within the int that OpenSSL takes: the largest length allowed,
        // 0x7FFFFFF0, pads to 0x7FFFFFF8.
        if (*length > 0x7FFFFFF0) return Fail(NTE_BAD_LEN);
        // Padding is added even to whole blocks: 5 bytes need 8, 8 need 16, and an empty message
        // needs 8.
        needed = (*length / kRc2BlockSize + 1) * kRc2BlockSize;
    }
    if (data == nullptr || room < needed) {
        *length = needed;
        return data == nullptr ? TRUE : Fail(ERROR_MORE_DATA);
    }
    std::vector<BYTE> out;
    const std::span<const BYTE> plain(data, *length);
    const bool ok = key->rsa ? RsaEncryptPkcs1(key->rsa.get(), plain, out) : RunRc2(true, *key, plain, out);
    if (!ok) return Fail(NTE_FAIL);
    // The result was built apart from the input it was read from, and its size equals needed, so
    // it fits the room checked above.
    std::memcpy(data, out.data(), out.size());
    *length = static_cast<DWORD>(out.size());
    return TRUE;
}

BOOL CryptDecrypt(HCRYPTKEY keyHandle, HCRYPTHASH hash, BOOL final, DWORD, BYTE* data, DWORD* length)
{
    if (hash != 0) return Fail(NTE_BAD_HASH);
    if (!final) return Fail(NTE_BAD_FLAGS);
    if (length == nullptr || (data == nullptr && *length != 0)) return Fail(ERROR_INVALID_PARAMETER);
    const std::shared_ptr<const Key> key = FindKey(keyHandle);
    if (!key) return Fail(NTE_BAD_KEY);
    // Decrypting with a public key is refused here as a bad key, before the data could be blamed
    // with NTE_BAD_DATA.
    if (key->rsa && !HasPrivateKey(key->rsa.get())) return Fail(NTE_BAD_KEY);

    std::vector<BYTE> plain;
    const std::span<const BYTE> cipherText(data, *length);
    const bool ok = key->rsa ? RsaDecryptPkcs1(key->rsa.get(), cipherText, plain)
                             : RunRc2(false, *key, cipherText, plain);
    if (!ok) return Fail(NTE_BAD_DATA);
    // Fits without a room argument, because the plain text is shorter than the cipher text in both
    // ciphers.
    std::memcpy(data, plain.data(), plain.size());
    *length = static_cast<DWORD>(plain.size());
    OPENSSL_cleanse(plain.data(), plain.size());
    return TRUE;
}

BOOL CryptGenRandom(HCRYPTPROV providerHandle, DWORD length, BYTE* buffer)
{
    Provider provider;
    if (!FindProvider(providerHandle, provider)) return Fail(NTE_BAD_UID);
    // RAND_bytes takes an int, hence the upper bound. A length of 0 succeeds without touching the
    // buffer, which may then be null.
    if ((buffer == nullptr && length != 0) || length > 0x7FFFFFFF) return Fail(ERROR_INVALID_PARAMETER);
    if (length != 0 && RAND_bytes(buffer, static_cast<int>(length)) != 1) return Fail(NTE_FAIL);
    return TRUE;
}

void SecureZeroMemory(void* memory, std::size_t length)
{
    OPENSSL_cleanse(memory, length);
}
