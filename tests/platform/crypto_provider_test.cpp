/*
 * Checks the CryptoAPI-style provider against OpenSSL called directly, so that an error in a blob
 * layout or byte order cannot cancel itself out in a round trip through the provider alone. Blobs
 * and RSA cipher texts hold numbers with the least significant byte first and OpenSSL wants the
 * opposite, so the helpers convert between the two. The fixture opens containers, exports and
 * imports blobs, and notes the handles so that TearDown can close keys before providers. The last
 * tests look at what reaches the disk: container scopes, file modes, and data sealed with the
 * user's secret.
 */
#include "platform/crypto_provider.h"

#include "platform/data_protection.h"
#include "platform/file_system.h"
#include "platform/key_containers.h"
#include "platform/last_error.h"
#include "support/config_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <sys/stat.h>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Takes two digits at a time, so "0123456789" gives five bytes; a single digit left at the end is
// dropped.
Bytes FromHex(const char* hex)
{
    Bytes out;
    for (std::size_t i = 0; hex[i] != '\0' && hex[i + 1] != '\0'; i += 2)
        out.push_back(static_cast<BYTE>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return out;
}

// Works on its own copy, so the caller's bytes keep their order. It turns an RSA cipher text from
// the provider's order into OpenSSL's and back.
Bytes Reversed(Bytes bytes)
{
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// Copies the four bytes because an offset need not be aligned for a DWORD. They are read in host
// order, which fits the blobs on a little-endian machine: 00 02 00 00 reads as 512. The caller
// must see to it that offset + 4 lies within the blob.
DWORD Word(const Bytes& blob, std::size_t offset)
{
    DWORD value;
    std::memcpy(&value, blob.data() + offset, 4);
    return value;
}

// An empty needle is found in any haystack that is not empty, so a check for absence needs a
// needle with bytes in it.
bool Contains(const Bytes& haystack, const Bytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

struct BignumFree {
    void operator()(BIGNUM* n) const { BN_free(n); }
};
using Bignum = std::unique_ptr<BIGNUM, BignumFree>;

// Nothing is checked here: offset + length must lie within the blob, so tests assert the blob's
// size before they take numbers from it.
Bignum FromLittleEndian(const Bytes& blob, std::size_t offset, std::size_t length)
{
    return Bignum(BN_lebin2bn(blob.data() + offset, static_cast<int>(length), nullptr));
}

// An OpenSSL key pair made without the provider, and its numbers in blob order.
struct OpenSslKey {
    // Sole owner of the key, which makes the struct movable but not copyable.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};

    // OpenSSL refuses a length of 0 and returns null, which is how PublicKeyOf gets an empty
    // holder to fill.
    explicit OpenSslKey(int bits) { key.reset(EVP_RSA_gen(bits)); }

    // Pads with zeros at the most significant end up to length, because blob fields have fixed
    // widths. The exponent 65537 in four bytes becomes 01 00 01 00. The length must be enough for
    // the number.
    Bytes LittleEndian(const char* name, int length) const
    {
        // A null pointer makes OpenSSL allocate the number, which is then ours to free.
        BIGNUM* n = nullptr;
        EVP_PKEY_get_bn_param(key.get(), name, &n);
        Bytes out(length);
        BN_bn2lebinpad(n, out.data(), length);
        BN_free(n);
        return out;
    }

    // A PUBLICKEYBLOB written byte by byte from the layout.
    Bytes PublicKeyBlob(int bits) const
    {
        // The MalformedBlobsAreRefused test changes single bytes of this header: 0 is the type, 1
        // the version, 5 belongs to the algorithm and 11 is the last letter of the magic.
        Bytes blob = {0x06, 0x02, 0x00, 0x00, 0x00, 0xA4, 0x00, 0x00, 'R', 'S', 'A', '1'};
        // The bit length goes in low byte first, so 512 becomes 00 02 00 00.
        for (int i = 0; i < 4; ++i)
            blob.push_back(static_cast<BYTE>(bits >> (8 * i)));
        const Bytes e = LittleEndian(OSSL_PKEY_PARAM_RSA_E, 4);
        blob.insert(blob.end(), e.begin(), e.end());
        // The modulus fills bits / 8 bytes, 64 for 512 bits, so bits must be the key's real
        // length.
        const Bytes n = LittleEndian(OSSL_PKEY_PARAM_RSA_N, bits / 8);
        blob.insert(blob.end(), n.begin(), n.end());
        return blob;
    }

    // The result is as long as the modulus whatever the plain text's length, which may be at most
    // the modulus less 11 bytes. The padding is random, so encrypting the same bytes twice gives
    // different cipher texts, and tests compare decrypted values instead.
    Bytes Encrypt(const Bytes& plain) const
    {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key.get(), nullptr);
        EVP_PKEY_encrypt_init(context);
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING);
        std::size_t length = EVP_PKEY_get_size(key.get());
        Bytes out(length);
        EXPECT_EQ(EVP_PKEY_encrypt(context, out.data(), &length, plain.data(), plain.size()), 1);
        EVP_PKEY_CTX_free(context);
        return out;  // most significant byte first
    }

    // A cipher text that OpenSSL refuses gives an empty result, which looks the same as an empty
    // plain text; callers therefore expect a particular content or length.
    Bytes Decrypt(const Bytes& bigEndian) const
    {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key.get(), nullptr);
        EVP_PKEY_decrypt_init(context);
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING);
        // The plain text is shorter than its cipher text, so a buffer of that size is enough; the
        // call then sets length to the real size.
        std::size_t length = bigEndian.size();
        Bytes out(length);
        const bool ok =
            EVP_PKEY_decrypt(context, out.data(), &length, bigEndian.data(), bigEndian.size()) == 1;
        EVP_PKEY_CTX_free(context);
        out.resize(ok ? length : 0);
        return out;
    }
};

// The public key of a PUBLICKEYBLOB read by hand into OpenSSL.
OpenSslKey PublicKeyOf(const Bytes& blob)
{
    OpenSslKey result(0);
    // The bit length at offset 12 says how many modulus bytes follow at offset 20: 512 / 8 = 64.
    const Bignum n = FromLittleEndian(blob, 20, Word(blob, 12) / 8);
    const Bignum e = FromLittleEndian(blob, 16, 4);
    OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
    // The builder keeps pointers to the numbers until OSSL_PARAM_BLD_to_param copies them, so n
    // and e must stay alive until then.
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_N, n.get());
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_E, e.get());
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(builder);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_fromdata_init(context);
    // With the public numbers alone, the key can encrypt but not decrypt.
    EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params);
    // The holder takes over the key; the context, the parameters and the builder are separate and
    // are freed here.
    result.key.reset(key);
    EVP_PKEY_CTX_free(context);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(builder);
    return result;
}

// Gives each test a configuration home of its own and closes the handles opened through its
// helpers. The helpers use EXPECT, so after a failure they return 0 and the test runs on.
class CryptoProviderTest : public ::testing::Test {
protected:
    // Keys go first, because releasing a provider makes the key handles that belong to it invalid.
    void TearDown() override
    {
        for (HCRYPTKEY key : keys_)
            CryptDestroyKey(key);
        for (HCRYPTPROV provider : providers_)
            CryptReleaseContext(provider, 0);
    }

    // TearDown releases the handle, so a test must not release it as well. Without a provider name
    // the base provider is used, whose RSA keys are 512 bits long by default.
    HCRYPTPROV Open(const char* container, DWORD flags, const char* providerName = MS_DEF_PROV_A)
    {
        HCRYPTPROV provider = 0;
        EXPECT_TRUE(CryptAcquireContextA(&provider, container, providerName, PROV_RSA_FULL, flags))
            << std::hex << GetLastError();
        providers_.push_back(provider);
        return provider;
    }

    // Hands the key back so that a call can be wrapped in it. Pass each handle once, or TearDown
    // destroys it twice.
    HCRYPTKEY Keep(HCRYPTKEY key)
    {
        keys_.push_back(key);
        return key;
    }

    // The flags carry no key length, so the provider's default applies: 512 bits in the base
    // provider, 1024 in the enhanced one. Flags of 0 make a pair whose private key cannot be
    // exported.
    HCRYPTKEY NewKeyPair(HCRYPTPROV provider, DWORD flags = CRYPT_EXPORTABLE)
    {
        HCRYPTKEY key = 0;
        EXPECT_TRUE(CryptGenKey(provider, CALG_RSA_KEYX, flags, &key));
        return Keep(key);
    }

    // Asks for the length with a null buffer first, then exports. The second call may report fewer
    // bytes than the first, so the blob is cut to what was written. A SIMPLEBLOB needs the
    // wrapping key; the other two types go without.
    Bytes Export(HCRYPTKEY key, DWORD type, HCRYPTKEY wrappingKey = 0)
    {
        DWORD length = 0;
        EXPECT_TRUE(CryptExportKey(key, wrappingKey, type, 0, nullptr, &length));
        Bytes blob(length);
        EXPECT_TRUE(CryptExportKey(key, wrappingKey, type, 0, blob.data(), &length));
        blob.resize(length);
        return blob;
    }

    // A SIMPLEBLOB needs the key pair that it was wrapped for; a public key blob is imported with
    // 0.
    HCRYPTKEY Import(HCRYPTPROV provider, const Bytes& blob, HCRYPTKEY unwrappingKey = 0)
    {
        HCRYPTKEY key = 0;
        EXPECT_TRUE(
            CryptImportKey(provider, blob.data(), static_cast<DWORD>(blob.size()), unwrappingKey, 0, &key))
            << std::hex << GetLastError();
        return Keep(key);
    }

    // The SIMPLEBLOB of an RC2 key wrapped with key pair's public key, made without the provider.
    Bytes SimpleBlobFor(HCRYPTKEY keyPair, const Bytes& rc2Key)
    {
        // Wrapping needs the public half alone, so the pair's private key first comes into play
        // when the blob is imported.
        const OpenSslKey wrapping = PublicKeyOf(Export(keyPair, PUBLICKEYBLOB));
        Bytes blob = {0x01, 0x02, 0x00, 0x00, 0x02, 0x66, 0x00, 0x00, 0x00, 0xA4, 0x00, 0x00};
        const Bytes wrapped = Reversed(wrapping.Encrypt(rc2Key));
        // The wrapped key is as long as the modulus, so a 512-bit pair gives a blob of 12 + 64 =
        // 76 bytes, however short the RC2 key is.
        blob.insert(blob.end(), wrapped.begin(), wrapped.end());
        return blob;
    }

    // Set up before the test body opens a container and destroyed after TearDown, so the key
    // files' home is there as long as a handle is open.
    FreshConfigHome configHome_;
    std::vector<HCRYPTKEY> keys_;
    std::vector<HCRYPTPROV> providers_;
};

TEST_F(CryptoProviderTest, KeyBlobsHaveTheProviderLayout)
{
    const HCRYPTPROV provider = Open("tovik.rsa512.layout", CRYPT_NEWKEYSET | CRYPT_MACHINE_KEYSET);
    const HCRYPTKEY pair = NewKeyPair(provider);

    const Bytes publicBlob = Export(pair, PUBLICKEYBLOB);
    // Twelve header bytes, the bit length and the exponent make 20, and the modulus of 512 bits
    // adds 64.
    ASSERT_EQ(publicBlob.size(), 20u + 64);
    EXPECT_EQ(Bytes(publicBlob.begin(), publicBlob.begin() + 12),
              (Bytes{0x06, 0x02, 0x00, 0x00, 0x00, 0xA4, 0x00, 0x00, 'R', 'S', 'A', '1'}));
    EXPECT_EQ(Word(publicBlob, 12), 512u);
    EXPECT_EQ(Word(publicBlob, 16), 65537u);
    EXPECT_NE(publicBlob.back(), 0);   // the modulus ends with its most significant byte
    EXPECT_EQ(publicBlob[20] & 1, 1);  // and starts with its (odd) least significant one

    // PRIVATEKEYBLOB: modulus, prime1, prime2, exponent1, exponent2, coefficient, private exponent.
    const Bytes privateBlob = Export(pair, PRIVATEKEYBLOB);
    ASSERT_EQ(privateBlob.size(), 20u + 64 + 5 * 32 + 64);
    EXPECT_EQ(Bytes(privateBlob.begin(), privateBlob.begin() + 12),
              (Bytes{0x07, 0x02, 0x00, 0x00, 0x00, 0xA4, 0x00, 0x00, 'R', 'S', 'A', '2'}));
    // Past the type and the magic, the private blob begins with the whole public one: bit length,
    // exponent and modulus.
    EXPECT_TRUE(std::equal(publicBlob.begin() + 12, publicBlob.end(), privateBlob.begin() + 12));
    // Each offset is the one before plus that field's size: 20 + 64 = 84, then steps of 32 up to
    // 244, and 244 + 64 = 308 is the end of the blob.
    const Bignum n = FromLittleEndian(privateBlob, 20, 64), p = FromLittleEndian(privateBlob, 84, 32),
                 q = FromLittleEndian(privateBlob, 116, 32), dp = FromLittleEndian(privateBlob, 148, 32),
                 dq = FromLittleEndian(privateBlob, 180, 32), qinv = FromLittleEndian(privateBlob, 212, 32),
                 d = FromLittleEndian(privateBlob, 244, 64);
    BN_CTX* context = BN_CTX_new();
    Bignum product(BN_new()), value(BN_new()), pMinus1(BN_dup(p.get())), qMinus1(BN_dup(q.get()));
    BN_sub_word(pMinus1.get(), 1);
    BN_sub_word(qMinus1.get(), 1);
    // The product alone cannot tell the two primes apart. The checks that follow can: each
    // exponent must be d modulo its own prime less one, and the coefficient must be the inverse of
    // the second prime modulo the first. Fields written in the wrong order fail there.
    BN_mul(product.get(), p.get(), q.get(), context);
    EXPECT_EQ(BN_cmp(product.get(), n.get()), 0);
    BN_mod(value.get(), d.get(), pMinus1.get(), context);
    EXPECT_EQ(BN_cmp(value.get(), dp.get()), 0);
    BN_mod(value.get(), d.get(), qMinus1.get(), context);
    EXPECT_EQ(BN_cmp(value.get(), dq.get()), 0);
    BN_mod_mul(value.get(), qinv.get(), q.get(), p.get(), context);
    EXPECT_TRUE(BN_is_one(value.get()));
    BN_CTX_free(context);
}

TEST_F(CryptoProviderTest, RsaInteroperatesWithOpenSslInTheProvidersByteOrder)
{
    const HCRYPTPROV provider = Open("tovik.rsa1024.rsa", CRYPT_NEWKEYSET, MS_ENHANCED_PROV_A);
    const Bytes secret = FromHex("00112233445566778899aabbccddeeff");

    // Ours encrypts for a hand-built public key blob; OpenSSL decrypts the reversed cipher text.
    const OpenSslKey peer(1024);
    const HCRYPTKEY peerKey = Import(provider, peer.PublicKeyBlob(1024));
    // Encryption works in place and the text grows, here from 16 bytes to 128, so the buffer must
    // have room for the result and not just for the input.
    BYTE buffer[1024];
    std::memcpy(buffer, secret.data(), secret.size());
    DWORD length = static_cast<DWORD>(secret.size());
    ASSERT_TRUE(CryptEncrypt(peerKey, 0, TRUE, 0, buffer, &length, sizeof buffer));
    ASSERT_EQ(length, 128u);
    EXPECT_EQ(peer.Decrypt(Reversed(Bytes(buffer, buffer + length))), secret);

    // OpenSSL encrypts for our exported public key; ours decrypts the reversed cipher text.
    const HCRYPTKEY pair = NewKeyPair(provider);
    EXPECT_EQ(Word(Export(pair, PUBLICKEYBLOB), 12), 1024u);  // the enhanced provider's default length
    const Bytes cipherText = Reversed(PublicKeyOf(Export(pair, PUBLICKEYBLOB)).Encrypt(secret));
    std::copy(cipherText.begin(), cipherText.end(), buffer);
    length = static_cast<DWORD>(cipherText.size());
    ASSERT_TRUE(CryptDecrypt(pair, 0, TRUE, 0, buffer, &length));
    EXPECT_EQ(Bytes(buffer, buffer + length), secret);

    // Sizes: a plain text longer than modulus - 11, and a room smaller than the modulus.
    length = 118;
    // The modulus has 128 bytes, so 117 is the longest plain text and 118 is one too many.
    EXPECT_FALSE(CryptEncrypt(peerKey, 0, TRUE, 0, buffer, &length, sizeof buffer));
    EXPECT_EQ(GetLastError(), NTE_BAD_LEN);
    length = 16;
    // The last argument is the room in the buffer, one byte less than needed; the refusal reports
    // the 128 bytes wanted through length.
    EXPECT_FALSE(CryptEncrypt(peerKey, 0, TRUE, 0, buffer, &length, 127));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(length, 128u);
    length = 127;
    // A cipher text has to be exactly as long as the modulus, so 127 bytes are refused as bad
    // data.
    EXPECT_FALSE(CryptDecrypt(pair, 0, TRUE, 0, buffer, &length));
    EXPECT_EQ(GetLastError(), NTE_BAD_DATA);
}

// The vector comes from tests/platform/data/rc2_reference.py, an RC2 written from RFC 2268 apart from
// OpenSSL and checked there against the RFC's vectors: key 0123456789 plus 11 zero bytes of salt,
// effective key length 40 bits, CBC with a zero vector, PKCS#5 padding.
TEST_F(CryptoProviderTest, Rc2UsesTheProviderDefaults)
{
    const HCRYPTPROV provider = Open("tovik.rsa512.rc2", CRYPT_NEWKEYSET);
    const HCRYPTKEY pair = NewKeyPair(provider);
    // A key chosen here, instead of one generated by the provider, makes the cipher text the same
    // on every run.
    const HCRYPTKEY rc2 = Import(provider, SimpleBlobFor(pair, FromHex("0123456789")), pair);

    const char plain[] = "The provider's RC2 defaults";
    BYTE buffer[64] = {};
    std::memcpy(buffer, plain, sizeof plain);
    // The terminating zero is encrypted too: 28 bytes, which padding fills up to 32, four blocks
    // of 8. That zero also lets the decrypted buffer be compared as a C string.
    DWORD length = sizeof plain;
    ASSERT_TRUE(CryptEncrypt(rc2, 0, TRUE, 0, buffer, &length, sizeof buffer));
    EXPECT_EQ(Bytes(buffer, buffer + length),
              FromHex("8136898ca1835cccf0dce0f764c11315dd99d767b61943923f1266fa570a18b3"));
    // Both calls pass TRUE for the final block, which ends the chaining, so the same handle can
    // start again from the zero vector.
    ASSERT_TRUE(CryptDecrypt(rc2, 0, TRUE, 0, buffer, &length));
    EXPECT_EQ(length, sizeof plain);
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer), plain);

    // Generated keys: 40 bits in the base provider, 128 in the enhanced one, wrapped in a SIMPLEBLOB
    // whose cipher text is as long as the wrapping modulus, least significant byte first.
    const OpenSslKey peer(512);
    const HCRYPTPROV enhanced = Open("tovik.rsa1024.rc2", CRYPT_NEWKEYSET, MS_ENHANCED_PROV_A);
    for (const auto& [rc2Provider, keyLength] : {std::pair{provider, 5u}, std::pair{enhanced, 16u}}) {
        // A key handle belongs to one provider, so the peer's public key is imported into each of
        // them.
        const HCRYPTKEY peerKey = Import(rc2Provider, peer.PublicKeyBlob(512));
        HCRYPTKEY session = 0;
        // Without CRYPT_EXPORTABLE the session key could not be exported, even wrapped.
        ASSERT_TRUE(CryptGenKey(rc2Provider, CALG_RC2, CRYPT_EXPORTABLE, &session));
        Keep(session);
        const Bytes simple = Export(session, SIMPLEBLOB, peerKey);
        ASSERT_EQ(simple.size(), 12u + 64);
        EXPECT_EQ(Bytes(simple.begin(), simple.begin() + 12),
                  (Bytes{0x01, 0x02, 0x00, 0x00, 0x02, 0x66, 0x00, 0x00, 0x00, 0xA4, 0x00, 0x00}));
        // Unwrapping shows the key bytes themselves: 5 for 40 bits and 16 for 128. The salt is no
        // part of the blob.
        EXPECT_EQ(peer.Decrypt(Reversed(Bytes(simple.begin() + 12, simple.end()))).size(), keyLength);
    }
}

TEST_F(CryptoProviderTest, DamagedCipherTextsAreRefusedAndLeftAlone)
{
    const HCRYPTPROV provider = Open("tovik.rsa512.damaged", CRYPT_NEWKEYSET);
    const HCRYPTKEY pair = NewKeyPair(provider);
    const HCRYPTKEY rc2 = Import(provider, SimpleBlobFor(pair, FromHex("0123456789")), pair);
    const Bytes good = FromHex("8136898ca1835cccf0dce0f764c11315dd99d767b61943923f1266fa570a18b3");
    Bytes badPad = good;
    // One flipped bit in the last cipher block scrambles the whole of its plain text, padding
    // included. Key and text are fixed, so the outcome is the same on each run.
    badPad.back() ^= 0x01;

    // In turn: less than one block, 31 bytes and so no whole number of blocks, nothing at all, and
    // whole blocks whose padding is wrong.
    for (const Bytes& cipherText :
         {Bytes(good.begin(), good.begin() + 7), Bytes(good.begin(), good.end() - 1), Bytes{}, badPad}) {
        // Decryption works in place, so it gets a copy, which must come back unchanged; a
        // half-decrypted buffer would show up in the comparison.
        Bytes buffer = cipherText;
        DWORD length = static_cast<DWORD>(buffer.size());
        EXPECT_FALSE(CryptDecrypt(rc2, 0, TRUE, 0, buffer.data(), &length)) << cipherText.size();
        EXPECT_EQ(GetLastError(), NTE_BAD_DATA);
        EXPECT_EQ(buffer, cipherText);
    }
}

TEST_F(CryptoProviderTest, MalformedBlobsAreRefused)
{
    const HCRYPTPROV provider = Open("tovik.rsa512.malformed", CRYPT_NEWKEYSET);
    const HCRYPTKEY pair = NewKeyPair(provider);
    const OpenSslKey peer(512);
    const Bytes good = peer.PublicKeyBlob(512);
    // Changes one byte of a good blob, so that a refusal can have no other cause than that byte.
    auto changed = [&](std::size_t offset, BYTE value) {
        Bytes blob = good;
        blob[offset] = value;
        return blob;
    };
    const OpenSslKey longPeer(2048);
    const OpenSslKey shortPeer(512);
    Bytes shortLength = good;
    // Byte 13 is the second byte of the bit length, so 00 02 turns into 00 01 while 64 bytes of
    // modulus still follow.
    shortLength[13] = 0x01;  // says 256 bits
    // This blob and the next are wrapped correctly, so the fault shows after unwrapping, in the
    // key's length: 0 bytes, or 17 where 16 are accepted.
    const Bytes rsaCipherOfNothing = SimpleBlobFor(pair, {});
    const Bytes seventeenByteKey = SimpleBlobFor(pair, Bytes(17, 0x42));
    Bytes wrongWrapLength = SimpleBlobFor(pair, FromHex("0123456789"));
    wrongWrapLength.pop_back();

    // Each case has its own expected error, so a blob refused for the wrong reason fails the test
    // too. Most of the session key blobs come with the pair, so that import gets as far as the
    // fault.
    const struct {
        const char* what;
        Bytes blob;
        DWORD error;
        HCRYPTKEY unwrappingKey;
    } cases[] = {
        {"empty", {}, NTE_BAD_DATA, 0},
        {"header only", Bytes(good.begin(), good.begin() + 8), NTE_BAD_DATA, 0},
        {"one byte short", Bytes(good.begin(), good.end() - 1), NTE_BAD_DATA, 0},
        {"one byte long",
         [&] {
             Bytes b = good;
             b.push_back(0);
             return b;
         }(),
         NTE_BAD_DATA, 0},
        {"unknown type", changed(0, 0x05), NTE_BAD_TYPE, 0},
        {"version 3", changed(1, 0x03), NTE_BAD_VER, 0},
        {"signature key", changed(5, 0x24), NTE_BAD_ALGID, 0},
        {"magic RSA2 in a public blob", changed(11, '2'), NTE_BAD_DATA, 0},
        {"peer modulus of 2048 bits", longPeer.PublicKeyBlob(2048), NTE_BAD_LEN, 0},
        {"bit length below the data", shortLength, NTE_BAD_LEN, 0},
        {"modulus with a zero top byte", changed(good.size() - 1, 0x00), NTE_BAD_DATA, 0},
        {"empty session key", rsaCipherOfNothing, NTE_BAD_DATA, pair},
        {"session key of 17 bytes", seventeenByteKey, NTE_BAD_DATA, pair},
        {"wrapped key one byte short", wrongWrapLength, NTE_BAD_DATA, pair},
        {"session key without a key pair", SimpleBlobFor(pair, FromHex("0123456789")), NTE_NO_KEY, 0},
    };
    for (const auto& c : cases) {
        // A blob of its exact length on the heap: reading past it would be caught by the sanitizer build.
        const std::unique_ptr<BYTE[]> exact(new BYTE[std::max<std::size_t>(c.blob.size(), 1)]);
        // The empty blob has one byte allocated as well, but is passed with a length of 0.
        std::copy(c.blob.begin(), c.blob.end(), exact.get());
        HCRYPTKEY key = 0;
        EXPECT_FALSE(CryptImportKey(provider, exact.get(), static_cast<DWORD>(c.blob.size()), c.unwrappingKey,
                                    0, &key))
            << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what << std::hex << " got " << GetLastError();
    }
}

TEST_F(CryptoProviderTest, ContainersPersistAndKeepTheirScopes)
{
    HCRYPTPROV provider = 0;
    // Without CRYPT_NEWKEYSET a container has to exist already; opening does not create it.
    EXPECT_FALSE(CryptAcquireContextA(&provider, "tovik.rsa512.alice", MS_DEF_PROV_A, PROV_RSA_FULL,
                                      CRYPT_MACHINE_KEYSET));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEYSET);
    Bytes publicBlob;
    {
        // The block ends the name, not the handle, which stays open until TearDown.
        const HCRYPTPROV first = Open("tovik.rsa512.alice", CRYPT_NEWKEYSET | CRYPT_MACHINE_KEYSET);
        HCRYPTKEY none = 0;
        // A new container is empty until a key pair is generated in it.
        EXPECT_FALSE(CryptGetUserKey(first, AT_KEYEXCHANGE, &none));
        EXPECT_EQ(GetLastError(), NTE_NO_KEY);
        publicBlob = Export(NewKeyPair(first), PUBLICKEYBLOB);
    }
    // CRYPT_NEWKEYSET refuses a name that is taken, so the stored key pair is not overwritten.
    EXPECT_FALSE(CryptAcquireContextA(&provider, "tovik.rsa512.alice", MS_DEF_PROV_A, PROV_RSA_FULL,
                                      CRYPT_NEWKEYSET | CRYPT_MACHINE_KEYSET));
    EXPECT_EQ(GetLastError(), NTE_EXISTS);
    EXPECT_FALSE(CryptAcquireContextA(&provider, "tovik.rsa512.alice", MS_DEF_PROV_A, PROV_RSA_FULL, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEYSET);  // the user scope is another place

    // A new provider handle, as after a restart, finds the same key pair in the container.
    const HCRYPTPROV again = Open("tovik.rsa512.alice", CRYPT_MACHINE_KEYSET);
    HCRYPTKEY stored = 0;
    ASSERT_TRUE(CryptGetUserKey(again, AT_KEYEXCHANGE, &stored));
    // CryptGetUserKey gives out a handle that has to be destroyed like a generated one.
    Keep(stored);
    EXPECT_EQ(Export(stored, PUBLICKEYBLOB), publicBlob);

    // Deleting a container gives no handle to release, so nothing is noted for TearDown.
    ASSERT_TRUE(CryptAcquireContextA(&provider, "tovik.rsa512.alice", MS_DEF_PROV_A, PROV_RSA_FULL,
                                     CRYPT_DELETEKEYSET | CRYPT_MACHINE_KEYSET));
    EXPECT_FALSE(CryptAcquireContextA(&provider, "tovik.rsa512.alice", MS_DEF_PROV_A, PROV_RSA_FULL,
                                      CRYPT_MACHINE_KEYSET));

    // Names that are no plain file names stay inside the keys folder.
    const std::string odd = KeyContainerPath("tovik.rsa512.../x", false);
    // The slash is escaped, so the last slash in the path is the one before the file name; dots
    // within a longer name stay.
    EXPECT_EQ(odd.substr(odd.rfind('/') + 1), "tovik.rsa512...%2Fx");
    // Escaping the first dot is enough to keep the name from meaning the parent folder.
    EXPECT_EQ(KeyContainerPath("..", true).substr(KeyContainerPath("..", true).rfind('/') + 1), "%2E.");
}

TEST_F(CryptoProviderTest, KeyFilesNeverHoldThePrivateKeyInClear)
{
    const HCRYPTPROV provider =
        Open("tovik.rsa1024.bob", CRYPT_NEWKEYSET | CRYPT_MACHINE_KEYSET, MS_ENHANCED_PROV_A);
    const Bytes privateBlob = Export(NewKeyPair(provider), PRIVATEKEYBLOB);
    // The private exponent is the last field, 128 bytes for a 1024-bit key.
    const Bytes d(privateBlob.end() - 128, privateBlob.end());
    // The first prime follows the modulus, at 20 + 128 = 148, and has half its length.
    const Bytes prime(privateBlob.begin() + 148, privateBlob.begin() + 148 + 64);

    for (const std::string& path : {KeyContainerPath("tovik.rsa1024.bob", true), UserSecretPath()}) {
        std::string content;
        ASSERT_TRUE(ReadWholeFile(path, content)) << path;
        const Bytes bytes(content.begin(), content.end());
        for (const Bytes& number : {d, prime}) {
            // Sixteen bytes from either end, the second time in reverse, would find a whole number
            // stored in either byte order.
            EXPECT_FALSE(Contains(bytes, Bytes(number.begin(), number.begin() + 16))) << path;
            EXPECT_FALSE(Contains(bytes, Bytes(number.rbegin(), number.rbegin() + 16))) << path;
        }
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
    }

    // A key pair made without CRYPT_EXPORTABLE never leaves the provider.
    Bytes none(1024);
    DWORD length = static_cast<DWORD>(none.size());
    // The buffer is larger than the 596 bytes of such a blob, so lack of room cannot be what makes
    // the export fail.
    EXPECT_FALSE(CryptExportKey(NewKeyPair(provider, 0), 0, PRIVATEKEYBLOB, 0, none.data(), &length));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY_STATE);
}

TEST_F(CryptoProviderTest, ProtectedDataNeedsTheUsersSecretAndIsSealed)
{
    const Bytes secret = FromHex("74a9ecba674e3b82d647b7b6c365cec5e577afad8ffd");
    Bytes sealed;
    ASSERT_TRUE(CryptProtectData(secret, "tovik", CRYPTPROTECT_UI_FORBIDDEN, sealed));
    EXPECT_FALSE(Contains(sealed, secret));
    Bytes opened;
    ASSERT_TRUE(CryptUnprotectData(sealed, 0, opened));
    EXPECT_EQ(opened, secret);

    // One flipped bit at the start, near it, in the middle or at the end must each be noticed.
    for (std::size_t offset : {std::size_t{0}, std::size_t{6}, sealed.size() / 2, sealed.size() - 1}) {
        Bytes changed = sealed;
        changed[offset] ^= 0x01;
        EXPECT_FALSE(CryptUnprotectData(changed, 0, opened)) << offset;
    }
    EXPECT_FALSE(CryptUnprotectData(Bytes(sealed.begin(), sealed.begin() + 10), 0, opened));

    // A damaged secret file is left alone and protects nothing; without the file a new secret is made,
    // which cannot open what the old one sealed.
    ASSERT_TRUE(WriteFileAtomically(UserSecretPath(), "short"));
    EXPECT_FALSE(CryptProtectData(secret, "tovik", 0, sealed));
    std::string content;
    ASSERT_TRUE(ReadWholeFile(UserSecretPath(), content));
    // Replacing the file would leave everything sealed with the old secret unreadable, so a new
    // secret is made just when the file is gone, as below.
    EXPECT_EQ(content, "short");
    ASSERT_TRUE(RemovePath(UserSecretPath()));
    Bytes resealed;
    ASSERT_TRUE(CryptProtectData(secret, "tovik", 0, resealed));
    EXPECT_FALSE(CryptUnprotectData(sealed, 0, opened));
}

}  // namespace
