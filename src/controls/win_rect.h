#pragma once
// RECT arithmetic of the controls that keep their geometry in window coordinates (right and bottom
// edges just outside), and the matching QRect.
#include "platform/win_types.h"

#include <QRect>

inline bool Contains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

inline RECT Inflated(RECT r, int by)
{
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

inline bool IsRectEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

inline QRect ToQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

inline RECT ToRect(const QRect& r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The rectangle whose 1-pixel outline, drawn by QPainter, covers the pixels of a frame drawn around r:
// from its left and top edges to one pixel before its right and bottom ones.
inline QRect OutlineRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1);
}
