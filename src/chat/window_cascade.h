#pragma once
// Where new conversation windows open: the first where it would stand alone, each later one a step
// right and down from the one before, back at the work area's top left when it would leave the area.
#include "platform/win_types.h"

#include <optional>

// About a title bar's height: each window's caption stays visible under the next one.
constexpr int kCascadeStep = 30;

class WindowCascade {
public:
    // The top left corner for a new window of that size; first is its place when no window came before.
    POINT Next(const RECT& work, int width, int height, POINT first);

private:
    std::optional<POINT> m_last;
};

// The one cascade that the one-to-one, multi-person and group windows share.
WindowCascade& ChatWindowCascade();
