/*
 * Checks a Blowfish cipher in two ways: against known answers, and by decrypting what it has just
 * encrypted. Keys, plain texts and expected results are written as hex and turned into bytes by
 * small helpers. The block test works on pairs of big-endian words. The buffer tests pass byte
 * ranges through Encrypt and Decrypt with an option value and two starting words for the chaining,
 * which have to be the same in both directions. Option 0x22 chains and pads, while kOptionCbc
 * alone chains without touching the padding, so several tests decrypt with it to look at the raw
 * pad bytes.
 */
#include "common/blowfish.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes two digits at a time, so "4EF9" gives 4E and F9. Writing the bound as i + 1 < size keeps
// the empty string from underflowing, and it drops an odd last digit. std::stoul throws if a pair
// does not start with a hex digit.
std::vector<BYTE> Hex(const std::string& text)
{
    std::vector<BYTE> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(BYTE(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The bytes are widened to DWORD before the shift, because a BYTE would be promoted to int and a
// shift by 24 could reach its sign bit. Bytes 01 23 45 67 give 0x01234567. The index is not
// checked, so at + 3 must lie inside the vector.
DWORD BigEndianWord(const std::vector<BYTE>& bytes, size_t at)
{
    return (DWORD(bytes[at]) << 24) | (DWORD(bytes[at + 1]) << 16) | (DWORD(bytes[at + 2]) << 8) |
           bytes[at + 3];
}

// The key bytes die when this returns, so the cipher can only work if its constructor has already
// taken what it needs from them.
CBlowfish CipherWithKey(const std::string& hexKey)
{
    const std::vector<BYTE> key = Hex(hexKey);
    return CBlowfish(key.data(), int(key.size()));
}

// Sixteen bytes. The wrong-key case below uses the first 15 of them as a different key.
const std::vector<BYTE> kSessionKey = Hex("0123456789ABCDEFF0E1D2C3B4A59687");

struct BlockVector {
    // Length varies from 2 digits (one byte) to 48 (24 bytes), while plain and cipher are 16
    // digits, one block.
    const char* key;
    const char* plain;
    const char* cipher;
};

// The published single-block vectors, then the published ones for keys of 1 to 24 bytes.
const BlockVector kBlockVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
    {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
    {"F0E1D2C3B4A596", "FEDCBA9876543210", "8BB77032F960629D"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
};

}  // namespace

TEST(Blowfish, PublishedBlockVectors)
{
    for (const BlockVector& vector : kBlockVectors) {
        // Names the key and plain text in a failure message, since the expectations in the loop
        // share the same source lines.
        SCOPED_TRACE(std::string(vector.key) + " " + vector.plain);
        const CBlowfish cipher = CipherWithKey(vector.key);
        const std::vector<BYTE> plain = Hex(vector.plain);
        const std::vector<BYTE> expected = Hex(vector.cipher);
        DWORD left = BigEndianWord(plain, 0);
        DWORD right = BigEndianWord(plain, 4);
        // Both halves are replaced in place, so left and right hold the cipher text from here on.
        cipher.EncryptBlock(&left, &right);
        EXPECT_EQ(left, BigEndianWord(expected, 0));
        EXPECT_EQ(right, BigEndianWord(expected, 4));
        // Starts from the words just produced, not from the expected ones, which makes this a true
        // round trip.
        cipher.DecryptBlock(&left, &right);
        EXPECT_EQ(left, BigEndianWord(plain, 0));
        EXPECT_EQ(right, BigEndianWord(plain, 4));
    }
}

// The starting words follow from that byte order: FE DC BA 98 becomes 0x98BADCFE and 76 54 32 10
// becomes 0x10325476.
TEST(Blowfish, PublishedCbcVectorWithLittleEndianHalvesOfTheVector)
{
    // Vector bytes FE DC BA 98 76 54 32 10: each half is read least significant byte first.
    const CBlowfish cipher(kSessionKey.data(), int(kSessionKey.size()));
    // The literal has 28 characters. The explicit length 29 makes std::string keep the terminating
    // NUL as data.
    const std::string text("7654321 Now is the time for ", 29);  // with its NUL, zero-filled to 32
    // Filled with a non-zero value, so that the zeros expected at the end after decryption cannot
    // be left over from the setup.
    std::vector<BYTE> buffer(32, 0xEE);
    // Without padding, 29 bytes are rounded up to four blocks, and the return value is that
    // written length, 32.
    EXPECT_EQ(cipher.Encrypt(reinterpret_cast<const BYTE*>(text.data()), buffer.data(), 29,
                             CBlowfish::kOptionCbc, 0x98BADCFE, 0x10325476),
              32u);
    EXPECT_EQ(buffer, Hex("6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC"));

    // Decrypts in place with the same starting words. With no pad to read a length from, it
    // returns all 32 bytes, and the caller has to know that only 29 were text.
    EXPECT_EQ(cipher.Decrypt(buffer.data(), buffer.data(), 32, CBlowfish::kOptionCbc, 0x98BADCFE, 0x10325476),
              32u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 29), text);
    EXPECT_EQ(std::vector<BYTE>(buffer.begin() + 29, buffer.end()), std::vector<BYTE>(3, 0));
}

TEST(Blowfish, PaddingAddsAWholeBlockToWholeBlocksAndDecryptEndsTheText)
{
    const CBlowfish cipher(kSessionKey.data(), int(kSessionKey.size()));
    // Sized for the output, not the input: encrypting 8 bytes in place writes 16.
    std::vector<BYTE> buffer = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(CBlowfish::GetPaddedLength(8, 0x22), 16u);
    ASSERT_EQ(cipher.Encrypt(buffer.data(), buffer.data(), 8, 0x22, 0, 0), 16u);

    // Decrypting a copy without the padding option leaves the pad visible: eight bytes, each
    // holding the count 8.
    std::vector<BYTE> raw = buffer;
    ASSERT_EQ(cipher.Decrypt(raw.data(), raw.data(), 16, CBlowfish::kOptionCbc, 0, 0), 16u);
    EXPECT_EQ(std::vector<BYTE>(raw.begin() + 8, raw.end()), std::vector<BYTE>(8, 8));

    EXPECT_EQ(cipher.Decrypt(buffer.data(), buffer.data(), 16, 0x22, 0, 0), 8u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 8), "abcdefgh");
    // This position held a pad byte of 8 in the raw text, so the zero shows that Decrypt
    // terminates the text itself.
    EXPECT_EQ(buffer[8], 0);
}

TEST(Blowfish, EmptyInputGivesOnePadBlockOnlyWithPadding)
{
    const CBlowfish cipher(kSessionKey.data(), int(kSessionKey.size()));
    std::vector<BYTE> buffer(8, 0xEE);
    EXPECT_EQ(CBlowfish::GetPaddedLength(0, 0), 0u);
    EXPECT_EQ(cipher.Encrypt(buffer.data(), buffer.data(), 0, 0, 0, 0), 0u);
    // With neither data nor padding nothing may be written, so the fill value has to survive.
    EXPECT_EQ(buffer, std::vector<BYTE>(8, 0xEE));

    // The same empty input with padding yields one block made up of nothing but pad bytes.
    ASSERT_EQ(cipher.Encrypt(buffer.data(), buffer.data(), 0, 0x22, 0, 0), 8u);
    ASSERT_EQ(cipher.Decrypt(buffer.data(), buffer.data(), 8, CBlowfish::kOptionCbc, 0, 0), 8u);
    EXPECT_EQ(buffer, std::vector<BYTE>(8, 8));
}

TEST(Blowfish, CbcWithPaddingRoundTripsInPlace)
{
    const CBlowfish cipher(kSessionKey.data(), int(kSessionKey.size()));
    // The lengths sit on and on either side of block borders, where the pad size jumps between 1
    // and 8, and two longer ones run through many blocks.
    for (DWORD length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 100u, 1000u}) {
        SCOPED_TRACE(length);
        std::vector<BYTE> plain(length);
        for (DWORD i = 0; i < length; ++i)
            plain[i] = BYTE(i * 7 + 1);
        const DWORD padded = CBlowfish::GetPaddedLength(length, 0x22);
        // There is always at least one pad byte: 7 gives 8, 8 gives 16 and 1000 gives 1008.
        EXPECT_EQ(padded, (length / 8 + 1) * 8);
        std::vector<BYTE> buffer(plain);
        // The buffer has to grow before the call, because the in-place output is longer than the
        // input.
        buffer.resize(padded);
        ASSERT_EQ(cipher.Encrypt(buffer.data(), buffer.data(), length, 0x22, 0x11223344, 0x55667788), padded);
        EXPECT_NE(std::vector<BYTE>(buffer.begin(), buffer.begin() + length), plain);

        EXPECT_EQ(cipher.Decrypt(buffer.data(), buffer.data(), padded, 0x22, 0x11223344, 0x55667788), length);
        EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + length), plain);
        // The index is in range because the padded length is always greater than the text length.
        EXPECT_EQ(buffer[length], 0);
    }
}

TEST(Blowfish, DecryptRefusesBadInputWithoutWritingPastIt)
{
    const CBlowfish cipher(kSessionKey.data(), int(kSessionKey.size()));
    // A block whose plain text ends in the given bytes, enciphered without padding.
    auto cipherOfPlainEnding = [&](std::vector<BYTE> tail) {
        // The tail may have at most 8 bytes, or this subtraction wraps. {2, 3, 3} becomes five 'x'
        // bytes followed by 2, 3, 3.
        std::vector<BYTE> block(8 - tail.size(), 'x');
        block.insert(block.end(), tail.begin(), tail.end());
        // No pad is added here, so a later decryption with 0x22 takes the chosen tail for the pad.
        cipher.Encrypt(block.data(), block.data(), 8, CBlowfish::kOptionCbc, 0, 0);
        return block;
    };
    std::vector<BYTE> goodText(24, 'y');
    goodText.resize(32);
    // The 24 bytes of text gain a full pad block, which fills the 32 bytes reserved above.
    cipher.Encrypt(goodText.data(), goodText.data(), 24, 0x22, 0, 0);
    const std::vector<BYTE> underWrongKey = goodText;

    struct Case {
        const char* name;
        std::vector<BYTE> input;
        DWORD length;
        // A reference, so the ciphers must be declared before the cases and outlive them.
        const CBlowfish& cipher;
    };
    const CBlowfish wrongKey(kSessionKey.data(), 15);
    // A valid count runs from 1 to 8, and the counted bytes must all equal it. The tail 2, 3, 3
    // announces three pad bytes, but the first of them is 2. The length cases are refused because
    // they are zero or not a multiple of 8.
    const Case cases[] = {
        {"empty", std::vector<BYTE>(8, 0), 0, cipher},
        {"length 7", std::vector<BYTE>(8, 0), 7, cipher},
        {"length 15", std::vector<BYTE>(16, 0), 15, cipher},
        {"pad count 0", cipherOfPlainEnding({0}), 8, cipher},
        {"pad count 9", cipherOfPlainEnding({9}), 8, cipher},
        {"pad count 255", cipherOfPlainEnding({255}), 8, cipher},
        {"first pad byte differs", cipherOfPlainEnding({2, 3, 3}), 8, cipher},
        {"wrong key", underWrongKey, 32, wrongKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Eight guard bytes follow the input size to catch writes past the end.
        std::vector<BYTE> output(c.input.size() + 8, 0xEE);
        EXPECT_EQ(c.cipher.Decrypt(c.input.data(), output.data(), c.length, 0x22, 0, 0), 0u);
        // Only bytes from the given length onwards must be untouched. Those before it may already
        // hold decrypted data when the pad turns out bad, so they are not checked.
        EXPECT_EQ(std::vector<BYTE>(output.begin() + c.length, output.end()),
                  std::vector<BYTE>(output.size() - c.length, 0xEE));
    }
    // The right key still opens the text that the wrong key refused.
    std::vector<BYTE> buffer = underWrongKey;
    EXPECT_EQ(cipher.Decrypt(buffer.data(), buffer.data(), 32, 0x22, 0, 0), 24u);
}

TEST(Blowfish, CipherWithoutKeyRefusesEveryBuffer)
{
    const BYTE key = 1;
    // Covers a null key, and a real pointer with a zero or a negative length.
    for (const CBlowfish& cipher : {CBlowfish(nullptr, 0), CBlowfish(&key, 0), CBlowfish(&key, -1)}) {
        EXPECT_FALSE(cipher.IsValid());
        // Sixteen bytes of 8 end in a well-formed pad. A cipher that merely passed the data
        // through would return 8 from Decrypt, so the expected 0 shows a real refusal.
        std::vector<BYTE> buffer(16, 8);
        EXPECT_EQ(cipher.Encrypt(buffer.data(), buffer.data(), 8, 0x22, 0, 0), 0u);
        EXPECT_EQ(cipher.Decrypt(buffer.data(), buffer.data(), 16, 0x22, 0, 0), 0u);
        EXPECT_EQ(buffer, std::vector<BYTE>(16, 8));
    }
    EXPECT_TRUE(CBlowfish(&key, 1).IsValid());
}
