/*
 * Compresses a block into literals and references to a ring of recent bytes, and restores it.
 * Encode collects eight items behind their flag byte before writing them out; Decode replays them
 * into a ring of its own. References are absolute ring positions, so both sides must start at the
 * same place with the same contents.
 */
#include "transfer/lz_classic_coders.h"
#include "transfer/ring_match_finder.h"

#include <cstring>
#include <new>

namespace {

constexpr int kLongest = 18;
constexpr int kRing = RingMatchFinder::kRing;
constexpr int kThreshold = RingMatchFinder::kThreshold;

}  // namespace

HGLOBAL CLzssCoder::Encode(const BYTE* in, int length)
{
    if (in == nullptr || length <= 0) return nullptr;
    try {
        RingMatchFinder finder(kLongest, false);
        std::vector<BYTE> out;
        // One flag byte and eight items of at most two bytes each.
        BYTE group[17] = {0};
        int used = 1;
        BYTE mask = 1;
        SlideOverInput(finder, in, length, [&](int r) {
            if (finder.matchLength <= kThreshold) {
                finder.matchLength = 1;
                group[0] |= mask;
                group[used++] = finder.text[r];
            } else {
                // Position 0x123 with length 5 becomes 0x23, 0x12: the low byte, then the top four
                // position bits beside the length less 3.
                group[used++] = static_cast<BYTE>(finder.matchPosition);
                group[used++] = static_cast<BYTE>(((finder.matchPosition >> 4) & 0xF0) |
                                                  (finder.matchLength - (kThreshold + 1)));
            }
            mask = static_cast<BYTE>(mask << 1);
            if (mask == 0) {
                out.insert(out.end(), group, group + used);
                group[0] = 0;
                used = 1;
                mask = 1;
            }
            return finder.matchLength;
        });
        // The last group may hold fewer than eight items; Decode stops when its input runs out.
        if (used > 1) out.insert(out.end(), group, group + used);
        return GlobalBlockOf(out);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HGLOBAL CLzssCoder::Decode(const BYTE* in, int length)
{
    if (in == nullptr || length <= 0) return nullptr;
    try {
        std::vector<BYTE> ring(kRing, ' ');
        std::vector<BYTE> out;
        out.reserve(65536);
        int r = kRing - kLongest, at = 0;
        unsigned flags = 0;
        auto put = [&](BYTE c) {
            out.push_back(c);
            ring[r++] = c;
            r &= kRing - 1;
        };
        for (;;) {
            // The ones set above the flag byte count its items: after eight shifts bit 8 is clear
            // and the next flag byte is due.
            if (((flags >>= 1) & 256) == 0) {
                if (at >= length) break;
                flags = in[at++] | 0xFF00;
            }
            if (flags & 1) {
                if (at >= length) break;
                put(in[at++]);
            } else {
                if (at + 1 >= length) break;
                // Two input bytes can grow into 18 here, so the size so far is tested before each
                // match is copied.
                if (out.size() > kMaxDecodedImage) return nullptr;
                const int position = in[at] | ((in[at + 1] & 0xF0) << 4);
                // One less than the match length, hence the <= in the loop: a nibble of 2 gives 4
                // and copies 5 bytes.
                const int count = (in[at + 1] & 0x0F) + kThreshold;
                at += 2;
                for (int k = 0; k <= count; ++k) put(ring[(position + k) & (kRing - 1)]);
            }
        }
        return GlobalBlockOf(out);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
