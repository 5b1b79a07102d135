#include "transfer/lzw_codec.h"

#include "common/crc32.h"

#include <cstring>

namespace {

constexpr int kEntries = 4096;
constexpr int kFirstEntry = 256;
constexpr int kMaxAdded = kEntries - kFirstEntry;  // 3840
constexpr int kHeaderSize = 12;
constexpr int kMaxWidth = 12;
const BYTE kMagic[4] = {'L', 'Z', 'W', '!'};

void PutU32(BYTE* at, UINT value)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

UINT GetU32(const BYTE* at)
{
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<UINT>(at[3]) << 24);
}

// The dictionary state both sides step through alike: code width, code counter, entries added and the
// replacement cursor once the dictionary is full.
struct CodeCounter {
    int width = 9;
    int count = kFirstEntry;
    int added = 0;
    int cursor = kFirstEntry;

    // The code the next new entry takes.
    int NextEntry()
    {
        if (added < kMaxAdded) return kFirstEntry + added++;
        const int code = cursor;
        cursor = cursor == kEntries - 1 ? kFirstEntry : cursor + 1;
        return code;
    }
    void WidenIfDue()
    {
        if (count == (1 << width) && width < kMaxWidth) ++width;
    }
};

// Bits fill each byte from its top bit down; a code goes out least significant bit first.
class BitWriter {
public:
    explicit BitWriter(BYTE* out) : m_out(out) {}
    void Put(UINT code, int width)
    {
        for (int i = 0; i < width; ++i, ++m_bit) {
            if ((code >> i) & 1) m_out[m_bit >> 3] |= static_cast<BYTE>(0x80 >> (m_bit & 7));
        }
    }
    std::size_t BytesTouched() const { return (m_bit + 7) >> 3; }

private:
    BYTE* m_out;
    std::size_t m_bit = 0;
};

class BitReader {
public:
    explicit BitReader(const BYTE* in) : m_in(in) {}
    UINT Get(int width)
    {
        UINT code = 0;
        for (int i = 0; i < width; ++i, ++m_bit)
            if (m_in[m_bit >> 3] & (0x80 >> (m_bit & 7))) code |= 1u << i;
        return code;
    }

private:
    const BYTE* m_in;
    std::size_t m_bit = 0;
};

}  // namespace

int LzwMaxOutputSize(int n)
{
    if (n <= 0) return kHeaderSize;
    return (n + (n & 1)) * 3 / 2 + kHeaderSize;
}

int LzwCompress(const BYTE* in, UINT n, BYTE* out)
{
    static_assert(sizeof(UINT) == 4);
    std::memcpy(out, kMagic, 4);
    PutU32(out + 4, n);
    PutU32(out + 8, Crc32(in, n));
    if (n == 0) return kHeaderSize;
    std::memset(out + kHeaderSize, 0, LzwMaxOutputSize(static_cast<int>(n)) - kHeaderSize);

    UINT position[kEntries], length[kEntries];
    int next[kEntries], tail[256];
    for (int c = 0; c < 256; ++c) {
        length[c] = 1;
        next[c] = -1;
        tail[c] = c;
    }
    CodeCounter counter;
    BitWriter writer(out + kHeaderSize);
    for (UINT p = 0; p < n;) {
        const int c = in[p];
        int best = c;
        UINT bestLength = 1;
        for (int e = next[c]; e >= 0 && p + 1 < n && p + bestLength < n; e = next[e]) {
            if (length[e] <= bestLength || p + length[e] > n) continue;
            if (in[p + bestLength] != in[position[e] + bestLength]) continue;
            if (std::memcmp(in + p, in + position[e], length[e]) != 0) continue;
            best = e;
            bestLength = length[e];
        }
        const bool full = counter.added == kMaxAdded;
        const int entry = counter.NextEntry();
        if (full) {
            // The reused entry is the oldest of its byte's chain, so it heads that chain.
            const int oldByte = in[position[entry]];
            next[oldByte] = next[entry];
            if (tail[oldByte] == entry) tail[oldByte] = oldByte;
        }
        position[entry] = p;
        length[entry] = bestLength + 1;
        next[entry] = -1;
        next[tail[c]] = entry;
        tail[c] = entry;

        counter.WidenIfDue();
        writer.Put(static_cast<UINT>(best), counter.width);
        ++counter.count;
        p += bestLength;
    }
    return static_cast<int>(kHeaderSize + writer.BytesTouched());
}

UINT LzwReadHeader(const BYTE* stream)
{
    if (stream == nullptr || std::memcmp(stream, kMagic, 4) != 0) return 0;
    return GetU32(stream + 4);
}

int LzwDecompress(const BYTE* stream, UINT length, BYTE* out)
{
    if (length < kHeaderSize + 1) return kLzwTooShort;
    if (std::memcmp(stream, kMagic, 4) != 0) return kLzwNotLzw;
    const UINT total = GetU32(stream + 4);

    CodeCounter end;
    for (long long bits = 8ll * length - 8 * kHeaderSize; bits >= end.width; ++end.count) {
        end.WidenIfDue();
        bits -= end.width;
    }

    UINT position[kEntries], entryLength[kEntries];
    for (int c = 0; c < 256; ++c) entryLength[c] = 1;
    CodeCounter counter;
    BitReader reader(stream + kHeaderSize);
    UINT o = 0;
    while (o < total) {
        if (counter.count >= end.count) return kLzwEndsEarly;
        const UINT x = reader.Get(counter.width);
        if (x > 255) {
            if (counter.added < kMaxAdded && x > 255u + counter.added) return kLzwBadCode;
            if (entryLength[x] > total - o) return kLzwBadCode;
            for (UINT i = 0; i < entryLength[x]; ++i) out[o + i] = out[position[x] + i];
        } else {
            out[o] = static_cast<BYTE>(x);
        }
        const int entry = counter.NextEntry();
        const UINT used = entryLength[x];
        position[entry] = o;
        entryLength[entry] = used + 1;
        o += used;
        ++counter.count;
        counter.WidenIfDue();
    }
    return Crc32(out, total) == GetU32(stream + 8) ? kLzwOk : kLzwCrcMismatch;
}
