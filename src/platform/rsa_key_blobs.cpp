/*
 * Converts RSA keys between OpenSSL's EVP_PKEY and the Windows key blob layout, and generates new
 * pairs. Reading checks the head and the exact length first, then turns each little-endian number
 * into a BIGNUM and hands them all to KeyFromParams through a parameter builder. Writing fetches
 * the same numbers from the key and lays them out again. Both directions walk kPrivateFields, so
 * the order and lengths of the private numbers are set in one place.
 */
#include "platform/rsa_key_blobs.h"

#include "platform/crypto_provider.h"

#include <cstring>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

namespace {

// Wipes the number before freeing it, since it may be a prime or the private exponent.
struct BignumDeleter {
    void operator()(BIGNUM* number) const { BN_clear_free(number); }
};
using Bignum = std::unique_ptr<BIGNUM, BignumDeleter>;

constexpr std::size_t kBlobHeadSize = sizeof(BLOBHEADER) + sizeof(RSAPUBKEY);

// The numbers of a key pair after the modulus, in blob order, and their lengths in 1/16 of the bit length.
struct PrivateField {
    const char* name;
    int sixteenths;
};
// The order is the layout itself: moving an entry changes both what is read and what is written.
// The private exponent is as long as the modulus, the other five numbers half as long.
constexpr PrivateField kPrivateFields[] = {
    {OSSL_PKEY_PARAM_RSA_FACTOR1, 1},      {OSSL_PKEY_PARAM_RSA_FACTOR2, 1},
    {OSSL_PKEY_PARAM_RSA_EXPONENT1, 1},    {OSSL_PKEY_PARAM_RSA_EXPONENT2, 1},
    {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, 1}, {OSSL_PKEY_PARAM_RSA_D, 2},
};

// The exact size of a blob. For 1024 bits a public one takes 20 + 128 = 148 bytes; a private one
// adds 7 * 64 = 448 and takes 596.
std::size_t BlobLength(BYTE blobType, DWORD bits)
{
    std::size_t length = kBlobHeadSize + bits / 8;
    if (blobType == PRIVATEKEYBLOB) {
        for (const PrivateField& field : kPrivateFields)
            length += field.sixteenths * (bits / 16);
    }
    return length;
}

DWORD ReadWord(const BYTE* bytes)
{
    // The top byte is widened to DWORD first, because shifting a byte of 0x80 or more by 24 would
    // overflow a signed int.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
}

void WriteWord(BYTE* bytes, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
}

// Builds a key from the pushed numbers; selection says whether they form a public key or a pair. A
// failure at any step leaves key null, and the context and parameters are freed either way.
RsaKey KeyFromParams(OSSL_PARAM_BLD* builder, int selection)
{
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(builder);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    if (params != nullptr && context != nullptr && EVP_PKEY_fromdata_init(context) == 1)
        EVP_PKEY_fromdata(context, &key, selection, params);
    EVP_PKEY_CTX_free(context);
    OSSL_PARAM_free(params);
    return RsaKey(key);
}

}  // namespace

RsaKey GenerateRsaKey(DWORD bits)
{
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    if (context != nullptr && EVP_PKEY_keygen_init(context) == 1 &&
        EVP_PKEY_CTX_set_rsa_keygen_bits(context, static_cast<int>(bits)) == 1)
        EVP_PKEY_generate(context, &key);
    EVP_PKEY_CTX_free(context);
    return RsaKey(key);
}

RsaKey ReadRsaKeyBlob(std::span<const BYTE> blob, DWORD& error)
{
    // The answer for every refusal that sets no code of its own. It means something only when the
    // returned key is null.
    error = NTE_BAD_DATA;
    if (blob.size() < kBlobHeadSize) return nullptr;
    const BYTE type = blob[0];
    if (type != PUBLICKEYBLOB && type != PRIVATEKEYBLOB) {
        error = NTE_BAD_TYPE;
        return nullptr;
    }
    if (blob[1] != CUR_BLOB_VERSION) {
        error = NTE_BAD_VER;
        return nullptr;
    }
    if (ReadWord(&blob[4]) != CALG_RSA_KEYX) {
        error = NTE_BAD_ALGID;
        return nullptr;
    }
    const DWORD magic = ReadWord(&blob[8]);
    const DWORD bits = ReadWord(&blob[12]);
    const DWORD exponent = ReadWord(&blob[16]);
    if (magic != (type == PUBLICKEYBLOB ? kRsaPublicMagic : kRsaPrivateMagic)) return nullptr;
    // The half-length numbers of a private blob take bits / 16 bytes, so its bit length must
    // divide by 16; a public blob needs whole bytes only.
    if (bits < kMinRsaBits || bits > kMaxRsaBits || bits % (type == PRIVATEKEYBLOB ? 16 : 8) != 0) {
        error = NTE_BAD_LEN;
        return nullptr;
    }
    // With the length matched exactly, the reads below stay inside the blob without further
    // checks.
    if (blob.size() != BlobLength(type, bits)) return nullptr;
    const int modulusBytes = static_cast<int>(bits / 8);
    const BYTE* number = &blob[kBlobHeadSize];
    // The numbers are little-endian, so the last modulus byte is the most significant; a zero
    // there means the modulus is shorter than the head claims.
    if (number[modulusBytes - 1] == 0 || exponent == 0) return nullptr;

    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> builder(OSSL_PARAM_BLD_new(),
                                                                            OSSL_PARAM_BLD_free);
    // The builder keeps only pointers to the pushed numbers, so they must live until KeyFromParams
    // has turned them into parameters.
    std::vector<Bignum> numbers;
    auto push = [&](const char* name, const BYTE* bytes, int length) {
        numbers.emplace_back(BN_lebin2bn(bytes, length, nullptr));
        return numbers.back() && OSSL_PARAM_BLD_push_BN(builder.get(), name, numbers.back().get()) == 1;
    };
    // Puts the exponent back in little-endian order for push, whatever the machine's own order:
    // 65537 gives 1, 0, 1, 0.
    const BYTE exponentBytes[4] = {static_cast<BYTE>(exponent), static_cast<BYTE>(exponent >> 8),
                                   static_cast<BYTE>(exponent >> 16), static_cast<BYTE>(exponent >> 24)};
    bool ok = builder && push(OSSL_PKEY_PARAM_RSA_N, number, modulusBytes) &&
              push(OSSL_PKEY_PARAM_RSA_E, exponentBytes, 4);
    number += modulusBytes;
    if (type == PRIVATEKEYBLOB) {
        for (const PrivateField& field : kPrivateFields) {
            const int length = field.sixteenths * static_cast<int>(bits / 16);
            ok = ok && push(field.name, number, length);
            number += length;
        }
    }
    RsaKey key;
    if (ok)
        key = KeyFromParams(builder.get(), type == PUBLICKEYBLOB ? EVP_PKEY_PUBLIC_KEY : EVP_PKEY_KEYPAIR);
    if (!key) error = NTE_BAD_DATA;
    return key;
}

// Fills a local buffer and moves it into blob only at the end, so a failure leaves the caller's
// blob as it was.
bool WriteRsaKeyBlob(EVP_PKEY* key, BYTE blobType, std::vector<BYTE>& blob)
{
    const DWORD bits = 8 * RsaModulusBytes(key);
    BIGNUM* exponent = nullptr;
    if ((blobType == PRIVATEKEYBLOB && bits % 16 != 0) ||
        EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &exponent) != 1)
        return false;
    const Bignum exponentHolder(exponent);
    // The head has just one 32-bit word for the public exponent.
    if (BN_num_bytes(exponent) > 4) return false;

    std::vector<BYTE> out(BlobLength(blobType, bits));
    out[0] = blobType;
    out[1] = CUR_BLOB_VERSION;
    WriteWord(&out[4], CALG_RSA_KEYX);
    WriteWord(&out[8], blobType == PUBLICKEYBLOB ? kRsaPublicMagic : kRsaPrivateMagic);
    WriteWord(&out[12], bits);
    WriteWord(&out[16], static_cast<DWORD>(BN_get_word(exponent)));

    BYTE* number = &out[kBlobHeadSize];
    // Writes one number at the current position and steps past it. The value is padded with zeros
    // to the full field, and one too large for its field fails.
    auto pull = [&](const char* name, int length) {
        BIGNUM* value = nullptr;
        if (EVP_PKEY_get_bn_param(key, name, &value) != 1) return false;
        const Bignum holder(value);
        const bool written = BN_bn2lebinpad(value, number, length) == length;
        number += length;
        return written;
    };
    bool ok = pull(OSSL_PKEY_PARAM_RSA_N, static_cast<int>(bits / 8));
    if (blobType == PRIVATEKEYBLOB) {
        for (const PrivateField& field : kPrivateFields)
            ok = ok && pull(field.name, field.sixteenths * static_cast<int>(bits / 16));
    }
    if (!ok) {
        // The buffer may already hold some of the private numbers, so it is wiped before it is
        // freed.
        OPENSSL_cleanse(out.data(), out.size());
        return false;
    }
    blob = std::move(out);
    return true;
}

// Finds out by asking for the private exponent, which a public key cannot supply; the copy
// obtained is wiped at once.
bool HasPrivateKey(EVP_PKEY* key)
{
    BIGNUM* d = nullptr;
    if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_D, &d) != 1) return false;
    BN_clear_free(d);
    return true;
}

DWORD RsaModulusBytes(EVP_PKEY* key)
{
    // For RSA, OpenSSL's size of a key, the longest signature it makes, equals the modulus length.
    return static_cast<DWORD>(EVP_PKEY_get_size(key));
}
