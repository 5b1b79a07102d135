/*
 * Keeps ring positions in binary search trees ordered by the text that starts there, and finds the
 * longest match while inserting. InsertNode leaves its result in matchPosition and matchLength;
 * DeleteNode must take a position out before its text is overwritten, or the order of its tree
 * breaks.
 */
#include "transfer/ring_match_tree.h"

#include "transfer/common_prefix.h"

RingMatchTree::RingMatchTree(int longestMatch, bool distances)
    : longest(longestMatch), text(kRing + longestMatch - 1, 0), m_distances(distances),
      m_left(kRing + 1, kNil), m_right(kRing + 257, kNil), m_parent(kRing + 1, kNil)
{
}

void RingMatchTree::InsertNode(int r)
{
    int cmp = 1;
    const BYTE* key = &text[r];
    // The roots lie behind the ring's own entries, one per first byte, and use only their right
    // link; cmp starts at 1 to follow it.
    int p = kRing + 1 + key[0];
    m_right[r] = m_left[r] = kNil;
    matchLength = 0;
    for (;;) {
        if (cmp >= 0) {
            if (m_right[p] == kNil) {
                m_right[p] = r;
                m_parent[r] = p;
                return;
            }
            p = m_right[p];
        } else {
            if (m_left[p] == kNil) {
                m_left[p] = r;
                m_parent[r] = p;
                return;
            }
            p = m_left[p];
        }
        // All nodes of this tree share the first byte, so the comparison starts at the second.
        const int i = 1 + CommonPrefix(key + 1, &text[p + 1], longest - 1);
        cmp = i < longest ? key[i] - text[p + i] : 0;
        if (!m_distances) {
            if (i > matchLength) {
                matchPosition = p;
                if ((matchLength = i) >= longest) break;
            }
        } else if (i > kThreshold) {
            const int distance = (r - p) & (kRing - 1);
            if (i > matchLength) {
                matchPosition = distance;
                if ((matchLength = i) >= longest) break;
            } else if (i == matchLength && distance < matchPosition) {
                matchPosition = distance;
            }
        }
    }
    // A full-length match: r takes p's place in the tree.
    m_parent[r] = m_parent[p];
    m_left[r] = m_left[p];
    m_right[r] = m_right[p];
    // A missing child is kNil, whose spare entry in m_parent takes the write harmlessly.
    m_parent[m_left[p]] = r;
    m_parent[m_right[p]] = r;
    if (m_right[m_parent[p]] == p)
        m_right[m_parent[p]] = r;
    else
        m_left[m_parent[p]] = r;
    // Marks p as out of the tree, so that a later DeleteNode for it does nothing.
    m_parent[p] = kNil;
}

void RingMatchTree::DeleteNode(int p)
{
    if (m_parent[p] == kNil) return;
    int q;
    if (m_right[p] == kNil) {
        q = m_left[p];
    } else if (m_left[p] == kNil) {
        q = m_right[p];
    } else {
        // With two children, p is replaced by the largest node of its left subtree, which keeps
        // the order.
        q = m_left[p];
        if (m_right[q] != kNil) {
            do q = m_right[q];
            while (m_right[q] != kNil);
            m_right[m_parent[q]] = m_left[q];
            m_parent[m_left[q]] = m_parent[q];
            m_left[q] = m_left[p];
            m_parent[m_left[p]] = q;
        }
        m_right[q] = m_right[p];
        m_parent[m_right[p]] = q;
    }
    m_parent[q] = m_parent[p];
    if (m_right[m_parent[p]] == p)
        m_right[m_parent[p]] = q;
    else
        m_left[m_parent[p]] = q;
    m_parent[p] = kNil;
}
