/*
 * Runs RSA and RC2 through OpenSSL's EVP interface on messages held whole in memory. The RSA pair
 * shares RsaContext, which prepares an operation or returns null, and reverses the bytes between
 * OpenSSL's big-endian numbers and the caller's order. Rc2Cbc sets up a fresh context for each
 * call from one shared cipher object. The functions work in a local buffer and move it to the
 * caller's vector as the last step, so a false return leaves that vector as it was.
 */
#include "platform/crypto_ciphers.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <openssl/core_names.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>

namespace {

using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// RC2 lives only in OpenSSL's legacy provider; a library context of its own keeps that provider out of
// everything else the process does with OpenSSL. Made once, kept for the run.
EVP_CIPHER* Rc2CbcCipher()
{
    static EVP_CIPHER* cipher = nullptr;
    static std::once_flag once;
    // The flag is spent even when the provider fails to load, so a failure is not retried: later
    // calls get null and Rc2Cbc returns false.
    std::call_once(once, [] {
        OSSL_LIB_CTX* library = OSSL_LIB_CTX_new();
        if (library == nullptr || OSSL_PROVIDER_load(library, "legacy") == nullptr) return;
        cipher = EVP_CIPHER_fetch(library, "RC2-CBC", nullptr);
    });
    return cipher;
}

PkeyContext RsaContext(EVP_PKEY* key, bool encrypt)
{
    PkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), EVP_PKEY_CTX_free);
    if (!context ||
        (encrypt ? EVP_PKEY_encrypt_init(context.get()) : EVP_PKEY_decrypt_init(context.get())) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1)
        context.reset();
    return context;
}

}  // namespace

bool RsaEncryptPkcs1(EVP_PKEY* key, std::span<const BYTE> plain, std::vector<BYTE>& cipherText)
{
    const PkeyContext context = RsaContext(key, true);
    std::size_t length = static_cast<std::size_t>(EVP_PKEY_get_size(key));
    std::vector<BYTE> out(length);
    if (!context || EVP_PKEY_encrypt(context.get(), out.data(), &length, plain.data(), plain.size()) != 1 ||
        length != out.size())
        return false;
    std::reverse(out.begin(), out.end());
    cipherText = std::move(out);
    return true;
}

bool RsaDecryptPkcs1(EVP_PKEY* key, std::span<const BYTE> cipherText, std::vector<BYTE>& plain)
{
    const std::size_t modulusBytes = static_cast<std::size_t>(EVP_PKEY_get_size(key));
    if (cipherText.size() != modulusBytes) return false;
    std::vector<BYTE> bigEndian(cipherText.rbegin(), cipherText.rend());
    const PkeyContext context = RsaContext(key, false);
    // Goes in as the room in out and comes back as the message's length, known only once the
    // padding is removed.
    std::size_t length = modulusBytes;
    std::vector<BYTE> out(length);
    if (!context ||
        EVP_PKEY_decrypt(context.get(), out.data(), &length, bigEndian.data(), bigEndian.size()) != 1)
        return false;
    out.resize(length);
    plain = std::move(out);
    return true;
}

bool Rc2Cbc(bool encrypt, std::span<const BYTE> keyMaterial, DWORD effectiveBits, std::span<const BYTE> input,
            std::vector<BYTE>& output)
{
    EVP_CIPHER* cipher = Rc2CbcCipher();
    if (cipher == nullptr || keyMaterial.empty() || keyMaterial.size() > 128) return false;
    // Encrypting does take empty input: the padding alone then makes one block.
    if (!encrypt && (input.empty() || input.size() % kRc2BlockSize != 0)) return false;

    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // The parameters hold pointers to these two locals, so both must live until the parameters
    // have been set.
    std::size_t keyLength = keyMaterial.size();
    std::size_t keyBits = effectiveBits;
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_KEYLEN, &keyLength),
                                 OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_RC2_KEYBITS, &keyBits),
                                 OSSL_PARAM_construct_end()};
    const BYTE zeroVector[kRc2BlockSize] = {};
    // Padding adds 1 to 8 bytes, so one spare block is enough: 13 bytes become 16, and 16 become
    // 24.
    std::vector<BYTE> out(input.size() + kRc2BlockSize);
    int written = 0;
    int finalWritten = 0;
    // The key length and the effective bits must be set before the key is: they shape its schedule.
    const bool ok =
        context &&
        EVP_CipherInit_ex2(context.get(), cipher, nullptr, nullptr, encrypt ? 1 : 0, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_params(context.get(), params) == 1 &&
        EVP_CipherInit_ex2(context.get(), nullptr, keyMaterial.data(), zeroVector, encrypt ? 1 : 0,
                           nullptr) == 1 &&
        EVP_CipherUpdate(context.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) ==
            1 &&
        EVP_CipherFinal_ex(context.get(), out.data() + written, &finalWritten) == 1;
    if (!ok) {
        // A decryption can fail at the padding after the update step has already written plain
        // text here.
        OPENSSL_cleanse(out.data(), out.size());
        return false;
    }
    // Decrypting 16 bytes that hold a 13-byte message, the update writes 8 and the final step 5,
    // so 13 remain.
    out.resize(static_cast<std::size_t>(written + finalWritten));
    output = std::move(out);
    return true;
}
