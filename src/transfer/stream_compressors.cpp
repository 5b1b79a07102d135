/*
 * Codes a block as a bit stream of literals and back-references, most significant bit first, and
 * restores it. Compress walks the block once: it looks up the next two bytes in chains of earlier
 * positions, writes one token, then indexes the bytes that token covered. Decompress needs no
 * index and copies from its own output. Both derive the width of a position from the bytes done so
 * far, so a change to the token layout has to be made on both sides.
 */
#include "transfer/stream_compressors.h"

#include "transfer/common_prefix.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMaxComparisons = 256;

// Bits needed for a position below processed: 0 while only one byte is known.
int PositionBits(int processed)
{
    // The smallest width that gives each position its own value: 4 known bytes need 2 bits, 5 need
    // 3.
    int bits = 0;
    while ((1 << bits) < processed) ++bits;
    return bits;
}

class BitWriter {
public:
    explicit BitWriter(BYTE* out) : m_out(out) {}
    void Put(UINT value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i, ++m_bit) {
            // Each output byte is cleared when its first bit arrives, so out may hold old data.
            if ((m_bit & 7) == 0) m_out[m_bit >> 3] = 0;
            if ((value >> i) & 1) m_out[m_bit >> 3] |= static_cast<BYTE>(0x80 >> (m_bit & 7));
        }
    }
    int ByteIndex() const { return static_cast<int>(m_bit >> 3); }
    int Size() const { return static_cast<int>((m_bit + 7) >> 3); }

private:
    BYTE* m_out;
    std::size_t m_bit = 0;
};

class BitReader {
public:
    BitReader(const BYTE* in, int length) : m_in(in), m_bits(static_cast<std::size_t>(length) * 8) {}
    // FALSE once the coded data is used up.
    bool Get(int bits, UINT& value)
    {
        if (m_bit + bits > m_bits) return false;
        value = 0;
        for (int i = 0; i < bits; ++i, ++m_bit) value = (value << 1) | ((m_in[m_bit >> 3] >> (7 - (m_bit & 7))) & 1);
        return true;
    }

private:
    const BYTE* m_in;
    std::size_t m_bits;
    std::size_t m_bit = 0;
};

}  // namespace

CLzStreamCompressor::CLzStreamCompressor() : m_pairHeads(65536), m_nodes(new Node[65536]) {}

void CLzStreamCompressor::Reset()
{
    // The nodes need no clearing: they are reached only through a head. Index 0 ends a chain,
    // which is why numbering starts at 1.
    std::fill(m_pairHeads.begin(), m_pairHeads.end(), 0);
    m_processed = 0;
    m_nextNode = 1;
}

// One more byte of the window is processed: the pair that now ends at it joins its chain.
void CLzStreamCompressor::Index(const BYTE* window)
{
    ++m_processed;
    if (m_processed < 2) return;
    const int s = m_processed - 2;
    std::uint16_t& head = m_pairHeads[window[s] * 256 + window[s + 1]];
    // In "aaaa" the pairs at 0, 1 and 2 share one node with position 0 and runEnd 2, so a flat run
    // adds one link to the chain instead of one per byte.
    if (window[s] == window[s + 1] && head != 0 && m_nodes[head].runEnd == s - 1) {
        m_nodes[head].runEnd = static_cast<std::uint16_t>(s);
        return;
    }
    const std::uint16_t node = m_nextNode++;
    m_nodes[node] = {static_cast<std::uint16_t>(s), static_cast<std::uint16_t>(s), head};
    head = node;
}

int CLzStreamCompressor::Compress(const BYTE* in, int length, BYTE* out)
{
    if (length > kMaxBlock) return -1;
    if (length <= 0) return 0;
    Reset();
    BitWriter writer(out);
    for (int p = 0; p < length;) {
        // Giving up here also bounds the writes: a token starts before byte length and takes at
        // most 46 bits, so it ends within the 16 spare bytes of out.
        if (writer.ByteIndex() >= length) return 0;
        int bestLength = 0, bestPosition = 0;
        if (p < length - 1) {
            const std::uint16_t head = m_pairHeads[in[p] * 256 + in[p + 1]];
            if (head != 0) {
                bestLength = 2;
                bestPosition = m_nodes[head].position;
            }
            // A candidate can beat the best only if it also matches the byte that ends the best. On a flat
            // screen thousands of candidates pass that test, each a long comparison: after
            // kMaxComparisons the best so far is taken, a slightly larger block for a far shorter search.
            int comparisons = 0;
            for (std::uint16_t node = head; node != 0 && bestLength < length - p && comparisons < kMaxComparisons;
                 node = m_nodes[node].next) {
                const int q = m_nodes[node].position;
                // The source must end at or before p, since Decompress refuses a match that
                // reaches past the bytes it has restored.
                const int usable = std::min(m_processed - q, length - p);
                if (usable <= bestLength || in[p + bestLength] != in[q + bestLength]) continue;
                ++comparisons;
                const int matched = 2 + CommonPrefix(in + p + 2, in + q + 2, usable - 2);
                if (matched > bestLength) {
                    bestLength = matched;
                    bestPosition = q;
                }
            }
        }
        int consumed = 1;
        if (bestLength >= 2) {
            // Length 6 gives code 5 and j = 2: a 1, two 1s, a 0, then the low bits 01. Decompress
            // turns that back into 4 + 1 + 1.
            const UINT code = static_cast<UINT>(bestLength - 1);
            int j = 0;
            while ((code >> (j + 1)) != 0) ++j;
            writer.Put(1, 1);
            writer.Put((1u << j) - 1, j);
            writer.Put(0, 1);
            writer.Put(code - (1u << j), j);
            writer.Put(static_cast<UINT>(bestPosition), PositionBits(m_processed));
            consumed = bestLength;
        } else {
            writer.Put(0, 1);
            writer.Put(in[p], 8);
        }
        // Indexing waits until the token is written, because PositionBits must see the same count
        // that Decompress has at this point.
        for (int i = 0; i < consumed; ++i) Index(in);
        p += consumed;
    }
    // For "abab", two literals of 9 bits and a match of 3 bits make 21 bits, so 3 is returned.
    return writer.Size() < length ? writer.Size() : 0;
}

BOOL CLzStreamCompressor::Decompress(BYTE* out, int length, const BYTE* in, int codedLength)
{
    if (length > kMaxBlock || length < 0 || codedLength < 0) return FALSE;
    BitReader reader(in, codedLength);
    int o = 0;
    while (o < length) {
        UINT bit;
        if (!reader.Get(1, bit)) return FALSE;
        if (bit == 0) {
            UINT literal;
            if (!reader.Get(8, literal)) return FALSE;
            out[o++] = static_cast<BYTE>(literal);
            continue;
        }
        int j = 0;
        for (;;) {
            if (!reader.Get(1, bit)) return FALSE;
            if (bit == 0) break;
            // Ends a damaged run of 1s before j grows past the bits that low can hold.
            if (++j > 16) return FALSE;
        }
        UINT low = 0, q = 0;
        if (!reader.Get(j, low) || !reader.Get(PositionBits(o), q)) return FALSE;
        const long long matchLength = j == 0 ? 2 : (1ll << j) + low + 1;
        if (q + matchLength > o || o + matchLength > length) return FALSE;
        for (int i = 0; i < matchLength; ++i) out[o + i] = out[q + i];
        o += static_cast<int>(matchLength);
    }
    return TRUE;
}
