#pragma once
// The text ring of the classic LZSS and LZARI coders (4096 bytes, the first N - F prefilled with
// spaces) with its binary search trees, one per first byte, that find the longest earlier match of the
// F bytes at a ring position.
#include "platform/win_types.h"

#include <vector>

class RingMatchTree {
public:
    static constexpr int kRing = 4096;
    static constexpr int kThreshold = 2;

    // distances: LZARI's rule (a match is its distance back from the position, the nearest of equal
    // length wins, matches of kThreshold bytes or less are not kept); else LZSS's (the ring position
    // of the first longest match).
    RingMatchTree(int longest, bool distances);

    void InsertNode(int r);
    void DeleteNode(int p);

    int longest;  // F
    std::vector<BYTE> text;  // kRing + F - 1 bytes; the first F - 1 are mirrored behind the ring
    int matchPosition = 0;
    int matchLength = 0;

private:
    static constexpr int kNil = kRing;
    bool m_distances;
    std::vector<int> m_left, m_right, m_parent;
};

// Runs the classic coders' sliding loop over in: emit(r) is called with the ring position of each
// item to code once matchPosition/matchLength are set (matchLength cut to the bytes left; 1 or less
// than kThreshold + 1 for a literal), and returns the bytes it consumed.
template <typename Emit>
void SlideOverInput(RingMatchTree& tree, const BYTE* in, int length, Emit emit)
{
    const int n = RingMatchTree::kRing, f = tree.longest;
    int s = 0, r = n - f, len = 0, read = 0;
    for (int i = 0; i < r; ++i) tree.text[i] = ' ';
    for (; len < f && read < length; ++len) tree.text[r + len] = in[read++];
    if (len == 0) return;
    for (int i = 1; i <= f; ++i) tree.InsertNode(r - i);
    tree.InsertNode(r);
    do {
        if (tree.matchLength > len) tree.matchLength = len;
        const int last = emit(r);
        int i = 0;
        for (; i < last && read < length; ++i) {
            const BYTE c = in[read++];
            tree.DeleteNode(s);
            tree.text[s] = c;
            if (s < f - 1) tree.text[s + n] = c;
            s = (s + 1) & (n - 1);
            r = (r + 1) & (n - 1);
            tree.InsertNode(r);
        }
        while (i++ < last) {
            tree.DeleteNode(s);
            s = (s + 1) & (n - 1);
            r = (r + 1) & (n - 1);
            if (--len) tree.InsertNode(r);
        }
    } while (len > 0);
}
