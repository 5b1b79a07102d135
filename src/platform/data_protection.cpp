/*
 * Encrypts data under a secret kept in a file of the user's configuration folder, and undoes it.
 * CryptProtectData lays out one self-describing buffer and CryptUnprotectData takes it apart at
 * the same offsets, so the two must change together. Both get the key from LoadUserSecret for the
 * one call, hand it to RunGcm and wipe it straight after. Everything protected depends on that
 * file: with another secret the tag check fails.
 */
#include "platform/data_protection.h"

#include "platform/crypto_provider.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/user_folders.h"

#include <cstring>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// Layout: magic, version, nonce, description length (2 bytes, little-endian), description, cipher
// text, tag. Everything before the cipher text is authenticated with it.
constexpr char kMagic[4] = {'T', 'V', 'K', 'P'};
constexpr BYTE kVersion = 1;
constexpr std::size_t kSecretSize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// 4 + 1 + 12 + 2 = 19 bytes: the version is at offset 4, the nonce at 5, the description's length
// at 17 and its text from 19.
constexpr std::size_t kFixedHeadSize = sizeof kMagic + 1 + kNonceSize + 2;
constexpr std::size_t kMaxDescription = 0xFFFF;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The user's secret, made with random bytes when there is no file yet. A file that cannot be read or
// has the wrong size is left alone: replacing it would lose whatever it protects.
bool LoadUserSecret(BYTE (&secret)[kSecretSize])
{
    const std::string path = UserSecretPath();
    if (PathExists(path)) {
        std::string bytes;
        if (!ReadWholeFile(path, bytes)) return false;
        // The size is judged before the wipe, and the file's bytes are cleared whether they were
        // usable or not.
        const bool ok = bytes.size() == kSecretSize;
        if (ok) std::memcpy(secret, bytes.data(), kSecretSize);
        OPENSSL_cleanse(bytes.data(), bytes.size());
        if (!ok) SetLastError(NTE_BAD_KEYSET);
        return ok;
    }
    if (RAND_bytes(secret, kSecretSize) != 1) {
        SetLastError(NTE_FAIL);
        return false;
    }
    // The path up to its last slash. If the folder or the file cannot be made the result is false,
    // so nothing gets encrypted under a secret that was not stored.
    const std::string folder = path.substr(0, path.rfind('/'));
    return CreateFolderTree(folder) &&
           WritePrivateFileAtomically(path,
                                      std::string_view(reinterpret_cast<const char*>(secret), kSecretSize));
}

// Runs AES-256-GCM over input into output (same length); the tag is written (encrypting) or checked.
bool RunGcm(bool encrypt, const BYTE* secret, const BYTE* nonce, std::span<const BYTE> aad,
            std::span<const BYTE> input, BYTE* output, BYTE* tag)
{
    // The order is fixed by GCM: key and nonce, then the authenticated head (passed with a null
    // output), then the data, then the tag. When decrypting, output is filled before the tag has
    // been checked, so after a false result the caller must discard it.
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int written = 0;
    if (!context ||
        EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, secret, nonce, encrypt ? 1 : 0) != 1 ||
        EVP_CipherUpdate(context.get(), nullptr, &written, aad.data(), static_cast<int>(aad.size())) != 1 ||
        (!input.empty() && EVP_CipherUpdate(context.get(), output, &written, input.data(),
                                            static_cast<int>(input.size())) != 1))
        return false;
    // The expected tag has to be in place before the final step, which does the comparing; when
    // encrypting, the tag exists only after that step.
    if (!encrypt && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1)
        return false;
    if (EVP_CipherFinal_ex(context.get(), output + input.size(), &written) != 1) return false;
    return !encrypt || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
}

}  // namespace

std::string UserSecretPath()
{
    return UserConfigHome() + "/tovik/user.secret";
}

BOOL CryptProtectData(std::span<const BYTE> data, const char* description, DWORD,
                      std::vector<BYTE>& protectedData)
{
    const std::size_t descriptionLength = description != nullptr ? std::strlen(description) : 0;
    // The description's length must fit its two bytes, and the data's length the int that OpenSSL
    // takes.
    if (descriptionLength > kMaxDescription || data.size() > 0x7FFFFFFF - kTagSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BYTE secret[kSecretSize];
    if (!LoadUserSecret(secret)) return FALSE;

    // A 10-byte description and 100 bytes of data make 19 + 10 + 100 + 16 = 145 bytes.
    std::vector<BYTE> out(kFixedHeadSize + descriptionLength + data.size() + kTagSize);
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    out[4] = kVersion;
    BYTE* nonce = out.data() + 5;
    out[5 + kNonceSize] = static_cast<BYTE>(descriptionLength & 0xFF);
    out[6 + kNonceSize] = static_cast<BYTE>(descriptionLength >> 8);
    if (descriptionLength != 0) std::memcpy(out.data() + kFixedHeadSize, description, descriptionLength);
    const std::size_t headSize = kFixedHeadSize + descriptionLength;
    // A fresh nonce is drawn for each call, since GCM must not use one twice under the same key.
    // It lies inside the head, so it must be written before the head is authenticated.
    const bool ok = RAND_bytes(nonce, kNonceSize) == 1 &&
                    RunGcm(true, secret, nonce, std::span(out.data(), headSize), data, out.data() + headSize,
                           out.data() + headSize + data.size());
    OPENSSL_cleanse(secret, sizeof secret);
    if (!ok) {
        SetLastError(NTE_FAIL);
        return FALSE;
    }
    protectedData = std::move(out);
    return TRUE;
}

BOOL CryptUnprotectData(std::span<const BYTE> protectedData, DWORD, std::vector<BYTE>& data)
{
    const std::size_t size = protectedData.size();
    // The smallest valid input is 19 + 16 = 35 bytes, with no description and no data. This check
    // must come first, as the fixed offsets are read next.
    if (size < kFixedHeadSize + kTagSize || std::memcmp(protectedData.data(), kMagic, sizeof kMagic) != 0 ||
        protectedData[4] != kVersion) {
        SetLastError(NTE_BAD_DATA);
        return FALSE;
    }
    const std::size_t descriptionLength =
        protectedData[5 + kNonceSize] | (protectedData[6 + kNonceSize] << 8);
    const std::size_t headSize = kFixedHeadSize + descriptionLength;
    // The description's length comes from the input and is not yet authenticated. Without this
    // test a large value would make the subtraction for the cipher text wrap below zero.
    if (size < headSize + kTagSize) {
        SetLastError(NTE_BAD_DATA);
        return FALSE;
    }
    BYTE secret[kSecretSize];
    if (!LoadUserSecret(secret)) return FALSE;

    const std::span<const BYTE> cipherText = protectedData.subspan(headSize, size - headSize - kTagSize);
    std::vector<BYTE> plain(cipherText.size());
    BYTE tag[kTagSize];
    // Copied because RunGcm takes a writable tag for both directions and the input is const.
    std::memcpy(tag, protectedData.data() + size - kTagSize, kTagSize);
    const bool ok = RunGcm(false, secret, protectedData.data() + 5, protectedData.first(headSize), cipherText,
                           plain.data(), tag);
    OPENSSL_cleanse(secret, sizeof secret);
    if (!ok) {
        // The buffer may already hold decrypted bytes that failed the tag check; they are wiped,
        // and the caller's vector stays as it was.
        OPENSSL_cleanse(plain.data(), plain.size());
        SetLastError(NTE_BAD_DATA);
        return FALSE;
    }
    data = std::move(plain);
    return TRUE;
}
