#pragma once
// Docking the main window at a screen edge and sliding it away behind the edge and out again, as
// rectangles: where a drag docks the window, one step of a slide, the rectangle slid away at start,
// and a window kept inside a screen. The main window moves itself to what these return.
#include "platform/win_types.h"

// Screen coordinates: left, top inclusive; right, bottom exclusive.
struct DockRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const DockRect&) const = default;
};

enum DockEdge : int { kDockNone = 0, kDockTop = 1, kDockBottom = 2, kDockLeft = 3, kDockRight = 4 };

// What the rules measure of the desktop.
struct DockScreen {
    int width = 0, height = 0;  // the whole screen
    int taskbarHeight = 30;
    int edgeWidth = 2;   // the frame's thin edge, hidden above the top of the screen when docked
    int frameWidth = 4;  // the strip that stays visible while slid away
};

// The docking state that outlives one drag.
struct DockState {
    int edge = kDockNone;
    BOOL sideDocked = FALSE;
    int heightBeforeSideDock = 400;
};

// Dock detection while the window is dragged: the cursor near an edge docks the window there and
// reshapes r; away from the edges an edge dock ends (a side dock gets its old height back).
// Returns TRUE when the window left a dock (the caller stops its cursor tracking).
BOOL DetectDock(const POINT& cursor, const DockScreen& screen, DockState& state, DockRect& r);

// One step of a slide towards the edge (hide) or out of it; TRUE when it reached its end.
// Nothing moves without an edge.
BOOL SlideStep(int edge, bool hide, const DockScreen& screen, DockRect& r);
constexpr int kSlideSteps = 10;

// The rectangle of a window slid away at the edge, as it starts; side docks remember the height.
DockRect DockedAwayRect(const DockRect& window, const DockScreen& screen, DockState& state);

// A rectangle moved (not resized, unless it is larger) so that it lies wholly in the area: a window
// that would otherwise sit beyond a screen that shrank or went away.
DockRect KeepInside(const DockRect& r, const DockRect& area);
