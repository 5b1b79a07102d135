#include "transfer/lzw_codec.h"

#include "common/crc32.h"

#include <cstring>
#include <vector>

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

// The dictionary entries the coder may choose from, each a stretch of the input, filed by their first
// bytes so that a search visits only the entries that can match: the longest entry that matches wins,
// the oldest of equal length, as a search of every entry in the order they were made would find.
class EntryIndex {
public:
    EntryIndex(const BYTE* in, UINT n)
        : m_in(in), m_n(n), m_first(3 * kKeys, -1), m_last(3 * kKeys, -1)
    {
        for (int e = 0; e < kEntries; ++e) m_bucket[e] = -1;
    }

    // The code of the longest entry matching at p (the byte c itself when none does); its length
    // goes to *length.
    int Longest(UINT p, int c, UINT& length) const
    {
        int best = c;
        length = 1;
        if (p + 4 <= m_n) best = Search(kKeys * 2 + Key4(p), p, best, length);
        if (length < 3 && p + 3 <= m_n) best = Search(kKeys + Key3(p), p, best, length);
        if (length < 2 && p + 2 <= m_n) best = Search(Key2(p), p, best, length);
        return best;
    }

    // entry now stands for the len bytes at p; it leaves what it stood for before.
    void Assign(int entry, UINT p, UINT len)
    {
        Unlink(entry);
        m_position[entry] = p;
        m_length[entry] = len;
        // An entry reaching past the input's end can never match again.
        if (p + len > m_n) return;
        const int bucket = len >= 4 ? kKeys * 2 + Key4(p) : len == 3 ? kKeys + Key3(p) : Key2(p);
        m_bucket[entry] = bucket;
        m_previous[entry] = m_last[bucket];
        m_next[entry] = -1;
        if (m_last[bucket] >= 0)
            m_next[m_last[bucket]] = entry;
        else
            m_first[bucket] = entry;
        m_last[bucket] = entry;
    }

private:
    static constexpr int kKeys = 65536;

    int Key2(UINT p) const { return m_in[p] << 8 | m_in[p + 1]; }
    int Key3(UINT p) const { return Mix(m_in[p] | m_in[p + 1] << 8 | m_in[p + 2] << 16); }
    int Key4(UINT p) const
    {
        return Mix(m_in[p] | m_in[p + 1] << 8 | m_in[p + 2] << 16 | static_cast<UINT>(m_in[p + 3]) << 24);
    }
    static int Mix(UINT value) { return static_cast<int>((value * 2654435761u) >> 16); }

    int Search(int bucket, UINT p, int best, UINT& bestLength) const
    {
        for (int e = m_first[bucket]; e >= 0 && p + bestLength < m_n; e = m_next[e]) {
            const UINT length = m_length[e], position = m_position[e];
            if (length <= bestLength || p + length > m_n) continue;
            if (m_in[p + bestLength] != m_in[position + bestLength]) continue;
            if (std::memcmp(m_in + p, m_in + position, length) != 0) continue;
            best = e;
            bestLength = length;
        }
        return best;
    }

    void Unlink(int entry)
    {
        const int bucket = m_bucket[entry];
        if (bucket < 0) return;
        const int previous = m_previous[entry], next = m_next[entry];
        (previous >= 0 ? m_next[previous] : m_first[bucket]) = next;
        (next >= 0 ? m_previous[next] : m_last[bucket]) = previous;
        m_bucket[entry] = -1;
    }

    const BYTE* m_in;
    UINT m_n;
    std::vector<int> m_first, m_last;
    UINT m_position[kEntries], m_length[kEntries];
    int m_bucket[kEntries], m_previous[kEntries], m_next[kEntries];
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

    EntryIndex index(in, n);
    CodeCounter counter;
    BitWriter writer(out + kHeaderSize);
    for (UINT p = 0; p < n;) {
        UINT bestLength = 1;
        const int best = index.Longest(p, in[p], bestLength);
        const int entry = counter.NextEntry();
        index.Assign(entry, p, bestLength + 1);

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
