#include "chat/window_cascade.h"

#include <algorithm>

namespace {

bool Fits(const RECT& work, int width, int height, POINT at)
{
    return at.x >= work.left && at.y >= work.top && at.x + width <= work.right &&
           at.y + height <= work.bottom;
}

// A window larger than the work area keeps its top left corner inside it.
POINT KeptInside(const RECT& work, int width, int height, POINT at)
{
    at.x = std::max(work.left, std::min(at.x, work.right - width));
    at.y = std::max(work.top, std::min(at.y, work.bottom - height));
    return at;
}

}  // namespace

POINT WindowCascade::Next(const RECT& work, int width, int height, POINT first)
{
    POINT at = first;
    if (m_last) {
        at = POINT{m_last->x + kCascadeStep, m_last->y + kCascadeStep};
        if (!Fits(work, width, height, at)) at = POINT{work.left, work.top};
    }
    at = KeptInside(work, width, height, at);
    m_last = at;
    return at;
}

WindowCascade& ChatWindowCascade()
{
    static WindowCascade cascade;
    return cascade;
}
