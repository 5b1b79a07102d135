/*
 * Enciphers and deciphers buffers in 8-byte blocks with Blowfish. The constructor copies the
 * initial tables and the key schedule mixes the key into them; afterwards they are only read, so
 * both directions work from the same tables. Encrypt pads first and Decrypt strips the padding
 * last; in between, each walks the output buffer in place, loading a block as two big-endian
 * halves, running it through the block function and storing it back. In CBC mode a chain block
 * ties each block to the ciphertext before it.
 */
#include "common/blowfish.h"

#include "common/blowfish_tables.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr DWORD kBlockSize = 8;

DWORD LoadBigEndian(const BYTE* bytes)
{
    return (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | DWORD(bytes[3]);
}

void StoreBigEndian(DWORD value, BYTE* bytes)
{
    bytes[0] = BYTE(value >> 24);
    bytes[1] = BYTE(value >> 16);
    bytes[2] = BYTE(value >> 8);
    bytes[3] = BYTE(value);
}

// The vector's eight bytes: left then right, each least significant byte first.
void VectorBytes(DWORD left, DWORD right, BYTE* bytes)
{
    // A left half of 0x04030201 gives the bytes 01 02 03 04, the reverse of StoreBigEndian's
    // order, so the two cannot stand in for each other.
    for (int i = 0; i < 4; ++i) {
        bytes[i] = BYTE(left >> (8 * i));
        bytes[4 + i] = BYTE(right >> (8 * i));
    }
}

void XorBlock(BYTE* block, const BYTE* with)
{
    for (DWORD i = 0; i < kBlockSize; ++i)
        block[i] ^= with[i];
}

}  // namespace

CBlowfish::CBlowfish(const BYTE* key, int keyLength)
{
    // The tables always hold the initial values, so even an invalid cipher never reads garbage.
    std::memcpy(m_p, kBlowfishInitialP, sizeof m_p);
    std::memcpy(m_s, kBlowfishInitialS, sizeof m_s);
    if (key != nullptr && keyLength > 0) RunKeySchedule(key, keyLength);
}

void CBlowfish::RunKeySchedule(const BYTE* key, int keyLength)
{
    // The key is read as a ring until 18 words (72 bytes) are filled: key bytes A B C give the
    // words ABCA, BCAB, CABC. A keyLength of 0 would divide by zero below; the constructor keeps
    // it out.
    int keyIndex = 0;
    for (DWORD& word : m_p) {
        DWORD keyWord = 0;
        for (int i = 0; i < 4; ++i) {
            keyWord = (keyWord << 8) | key[keyIndex];
            keyIndex = (keyIndex + 1) % keyLength;
        }
        word ^= keyWord;
    }
    DWORD left = 0;
    DWORD right = 0;
    // Each result is the input of the next encryption, which already uses the entries replaced so
    // far. The order of both loops is therefore part of the cipher: 9 encryptions for the subkeys,
    // then 512 for the boxes.
    for (int i = 0; i < 18; i += 2) {
        EncryptBlock(&left, &right);
        m_p[i] = left;
        m_p[i + 1] = right;
    }
    for (auto& box : m_s) {
        for (int i = 0; i < 256; i += 2) {
            EncryptBlock(&left, &right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
    m_valid = true;
}

DWORD CBlowfish::RoundFunction(DWORD x) const
{
    // The sums must wrap at 32 bits and keep this grouping with the XOR; any other order gives a
    // different cipher.
    return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) + m_s[3][x & 0xFF];
}

void CBlowfish::EncryptBlock(DWORD* left, DWORD* right) const
{
    DWORD l = *left;
    DWORD r = *right;
    for (int i = 0; i < 16; ++i) {
        l ^= m_p[i];
        r ^= RoundFunction(l);
        std::swap(l, r);
    }
    // Takes back the swap of the last round before the two remaining subkeys are applied.
    std::swap(l, r);
    *right = r ^ m_p[16];
    *left = l ^ m_p[17];
}

void CBlowfish::DecryptBlock(DWORD* left, DWORD* right) const
{
    DWORD l = *left;
    DWORD r = *right;
    // The same rounds with the subkeys in reverse order undo EncryptBlock, so the round function
    // needs no inverse.
    for (int i = 17; i > 1; --i) {
        l ^= m_p[i];
        r ^= RoundFunction(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    *right = r ^ m_p[1];
    *left = l ^ m_p[0];
}

DWORD CBlowfish::GetPaddedLength(DWORD length, int options)
{
    // Padding takes at least one byte: 13 gives 16 either way, but 8 stays 8 without the option
    // and becomes 16 with it.
    const std::uint64_t needed = std::uint64_t(length) + ((options & kOptionPkcs5Padding) ? 1 : 0);
    const std::uint64_t padded = (needed + kBlockSize - 1) / kBlockSize * kBlockSize;
    return padded > 0xFFFFFFFFu ? 0 : DWORD(padded);
}

DWORD CBlowfish::Encrypt(const BYTE* input, BYTE* output, DWORD length, int options, DWORD vectorLeft,
                         DWORD vectorRight) const
{
    const DWORD padded = GetPaddedLength(length, options);
    if (!m_valid || padded == 0) return 0;
    if (length > 0) std::memmove(output, input, length);
    // A length of 13 is filled with three bytes of value 3. Without the option the fill is zeros,
    // whose count is recorded nowhere, so Decrypt returns the whole padded length.
    const BYTE padValue = (options & kOptionPkcs5Padding) ? BYTE(padded - length) : 0;
    std::memset(output + length, padValue, padded - length);

    BYTE chain[kBlockSize];
    VectorBytes(vectorLeft, vectorRight, chain);
    for (BYTE* block = output; block < output + padded; block += kBlockSize) {
        if (options & kOptionCbc) XorBlock(block, chain);
        DWORD left = LoadBigEndian(block);
        DWORD right = LoadBigEndian(block + 4);
        EncryptBlock(&left, &right);
        StoreBigEndian(left, block);
        StoreBigEndian(right, block + 4);
        std::memcpy(chain, block, kBlockSize);
    }
    return padded;
}

DWORD CBlowfish::Decrypt(const BYTE* input, BYTE* output, DWORD length, int options, DWORD vectorLeft,
                         DWORD vectorRight) const
{
    // A partial last block would be read and written past the caller's length.
    if (!m_valid || length == 0 || length % kBlockSize != 0) return 0;
    std::memmove(output, input, length);

    BYTE chain[kBlockSize];
    VectorBytes(vectorLeft, vectorRight, chain);
    for (BYTE* block = output; block < output + length; block += kBlockSize) {
        BYTE cipherBlock[kBlockSize];
        // Decryption overwrites the block in place, yet the next block is chained to its
        // ciphertext, so that is saved first.
        std::memcpy(cipherBlock, block, kBlockSize);
        DWORD left = LoadBigEndian(block);
        DWORD right = LoadBigEndian(block + 4);
        DecryptBlock(&left, &right);
        StoreBigEndian(left, block);
        StoreBigEndian(right, block + 4);
        if (options & kOptionCbc) XorBlock(block, chain);
        std::memcpy(chain, cipherBlock, kBlockSize);
    }
    if (!(options & kOptionPkcs5Padding)) return length;

    // Whole blocks of at least 8 bytes: a count of 1 to 8 always lies inside the buffer.
    const DWORD padCount = output[length - 1];
    if (padCount == 0 || padCount > kBlockSize) return 0;
    const DWORD plainLength = length - padCount;
    if (output[plainLength] != padCount) return 0;
    output[plainLength] = 0;
    return plainLength;
}
