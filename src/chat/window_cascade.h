#pragma once
// Where new conversation windows open: the first where it would stand alone, each later one a step
// right and down from the newest one still open, back at the work area's top left when it would leave
// the area. A window the user closed no longer counts, so the next one does not step past its place.
#include "platform/win_types.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

// About a title bar's height: each window's caption stays visible under the next one.
constexpr int kCascadeStep = 30;

// The top left corner for a new window of that size: a step from newestOpen, or first when no window
// placed before is open.
POINT CascadePlace(const RECT& work, int width, int height, POINT first, std::optional<POINT> newestOpen);

class WindowCascade {
public:
    // Places the window (moves it to its corner, which it returns) and remembers it for the next.
    POINT Place(QWidget& window, const RECT& work, int width, int height, POINT first);

private:
    std::optional<POINT> NewestOpen();

    std::vector<QPointer<QWidget>> m_placed;  // oldest first; gone windows are dropped
};

// The one cascade that the one-to-one, multi-person and group windows share.
WindowCascade& ChatWindowCascade();
