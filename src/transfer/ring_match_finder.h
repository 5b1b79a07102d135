#pragma once
// The text ring of the classic LZSS and LZARI coders (4096 bytes, the first N - F prefilled with
// spaces) and the search for an earlier match of the F bytes at a ring position. Positions are found
// through chains of the positions that begin with the same three bytes, nearest first; a search
// looks at no more than kMaxCandidates of them, so a flat screen, where every chain is long, costs
// no more than any other, and only the positions where an item starts are searched from. Any
// earlier match is one the decoders restore.
#include "platform/win_types.h"

#include <vector>

class RingMatchFinder {
public:
    static constexpr int kRing = 4096;
    static constexpr int kThreshold = 2;
    static constexpr int kMaxCandidates = 128;

    // distances: LZARI's rule (a match is its distance back from the position, the nearest of equal
    // length wins, matches of kThreshold bytes or less are not kept); else LZSS's (the ring position
    // of the first longest match).
    RingMatchFinder(int longest, bool distances);

    // Positions come and go in the order the sliding loop gives them: a position is added once its
    // F bytes are in the ring, and removed before its byte is overwritten.
    void Add(int r);
    void Remove(int p);
    // Sets matchPosition/matchLength to the longest match of the F bytes at r, the position added
    // last, among the ones added before it and not yet removed.
    void FindMatch(int r);

    int longest;  // F
    std::vector<BYTE> text;  // kRing + F - 1 bytes; the first F - 1 are mirrored behind the ring
    int matchPosition = 0;
    int matchLength = 0;

private:
    static constexpr int kHashBits = 14;
    static constexpr int kHashes = 1 << kHashBits;

    // The ever-growing number of ring position p, which comes close after (or at the start, before)
    // the one of last; blocks stay far below 2^31 bytes.
    static int Unwrapped(int p, int last);
    int Hash(int p) const;

    bool m_distances;
    int m_lastAdded = -1, m_lastRemoved = -1, m_removedBelow = 0;
    std::vector<int> m_heads;     // by hash: the newest position, -1 for none
    std::vector<int> m_previous;  // by ring position: the one before it in its chain
};

// Runs the classic coders' sliding loop over in: emit(r) is called with the ring position of each
// item to code once matchPosition/matchLength are set (matchLength cut to the bytes left; 1 or less
// than kThreshold + 1 for a literal), and returns the bytes it consumed.
template <typename Emit>
void SlideOverInput(RingMatchFinder& finder, const BYTE* in, int length, Emit emit)
{
    const int n = RingMatchFinder::kRing, f = finder.longest;
    int s = 0, r = n - f, len = 0, read = 0;
    for (int i = 0; i < r; ++i) finder.text[i] = ' ';
    for (; len < f && read < length; ++len) finder.text[r + len] = in[read++];
    if (len == 0) return;
    for (int i = f; i >= 1; --i) finder.Add(r - i);
    finder.Add(r);
    do {
        finder.FindMatch(r);
        if (finder.matchLength > len) finder.matchLength = len;
        const int last = emit(r);
        int i = 0;
        for (; i < last && read < length; ++i) {
            const BYTE c = in[read++];
            finder.Remove(s);
            finder.text[s] = c;
            if (s < f - 1) finder.text[s + n] = c;
            s = (s + 1) & (n - 1);
            r = (r + 1) & (n - 1);
            finder.Add(r);
        }
        while (i++ < last) {
            finder.Remove(s);
            s = (s + 1) & (n - 1);
            r = (r + 1) & (n - 1);
            if (--len) finder.Add(r);
        }
    } while (len > 0);
}
