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

// Open: shown, or made and not shown yet (a window waiting unread opens at its place later); a
// window shown once and hidden again was closed by the user.
bool IsOpen(const QWidget& window)
{
    return window.isVisible() || !window.testAttribute(Qt::WA_WState_ExplicitShowHide);
}

}  // namespace

POINT CascadePlace(const RECT& work, int width, int height, POINT first, std::optional<POINT> newestOpen)
{
    POINT at = first;
    if (newestOpen) {
        at = POINT{newestOpen->x + kCascadeStep, newestOpen->y + kCascadeStep};
        if (!Fits(work, width, height, at)) at = POINT{work.left, work.top};
    }
    return KeptInside(work, width, height, at);
}

std::optional<POINT> WindowCascade::NewestOpen()
{
    std::erase_if(m_placed, [](const QPointer<QWidget>& window) { return window.isNull(); });
    for (auto window = m_placed.rbegin(); window != m_placed.rend(); ++window)
        if (IsOpen(**window)) return POINT{(*window)->x(), (*window)->y()};
    return std::nullopt;
}

POINT WindowCascade::Place(QWidget& window, const RECT& work, int width, int height, POINT first)
{
    const POINT at = CascadePlace(work, width, height, first, NewestOpen());
    window.move(at.x, at.y);
    std::erase(m_placed, QPointer<QWidget>(&window));
    m_placed.emplace_back(&window);
    return at;
}

WindowCascade& ChatWindowCascade()
{
    static WindowCascade cascade;
    return cascade;
}
