/*
 * Finds earlier matches in a ring of text through hash chains that run from the newest position to
 * the oldest. Add links a position in, FindMatch walks the chain from the position just added, and
 * Remove only raises a lower bound, below which chain entries count as gone.
 */
#include "transfer/ring_match_finder.h"

#include "transfer/common_prefix.h"

RingMatchFinder::RingMatchFinder(int longestMatch, bool distances)
    : longest(longestMatch), text(kRing + longestMatch - 1, 0), m_distances(distances), m_heads(kHashes, -1),
      m_previous(kRing, -1)
{
}

int RingMatchFinder::Unwrapped(int p, int last)
{
    if (last < 0) return p;
    // After 4095, ring position 0 first gives 0, which is over half a ring behind, and so becomes
    // 4096.
    int position = last - (last & (kRing - 1)) + p;
    // Positions move by less than half the ring between two calls, forwards or (at the start) back.
    if (position < last - kRing / 2) position += kRing;
    if (position > last + kRing / 2) position -= kRing;
    return position;
}

int RingMatchFinder::Hash(int p) const
{
    const unsigned key = text[p] | text[p + 1] << 8 | text[p + 2] << 16;
    return static_cast<int>((key * 2654435761u) >> (32 - kHashBits));
}

void RingMatchFinder::Add(int r)
{
    const int position = Unwrapped(r, m_lastAdded);
    m_lastAdded = position;
    const int hash = Hash(r);
    m_previous[r] = m_heads[hash];
    m_heads[hash] = position;
}

void RingMatchFinder::FindMatch(int r)
{
    matchLength = 0;
    matchPosition = 0;
    const BYTE* key = &text[r];
    int candidate = m_previous[r];
    // Chains only get older, so the first removed candidate ends the search; the end mark -1 does
    // too.
    for (int tried = 0; candidate >= m_removedBelow && tried < kMaxCandidates; ++tried) {
        const int p = candidate & (kRing - 1);
        // A candidate that differs at this byte cannot beat the best length, so the full
        // comparison is spared.
        if (matchLength == 0 || key[matchLength] == text[p + matchLength]) {
            const int length = CommonPrefix(key, &text[p], longest);
            if (length > matchLength && (!m_distances || length > kThreshold)) {
                matchLength = length;
                // The mask handles the wrap: r = 10 and p = 4090 give a distance of 16.
                matchPosition = m_distances ? (r - p) & (kRing - 1) : p;
                if (length >= longest) break;
            }
        }
        candidate = m_previous[p];
    }
}

void RingMatchFinder::Remove(int p)
{
    const int position = Unwrapped(p, m_lastRemoved);
    m_lastRemoved = position;
    if (position + 1 > m_removedBelow) m_removedBelow = position + 1;
}
