/*
 * Computes rectangles only and moves no window. While the window is dragged, DetectDock records
 * the edge in the state and reshapes the rectangle; SlideStep, called again and again with that
 * edge, moves the rectangle until it returns TRUE. DockedAwayRect gives the hidden end position in
 * one go. A side dock stretches the window, so its earlier height is kept in the state until the
 * cursor leaves the edges.
 */
#include "mainwnd/dock_slide.h"

#include <algorithm>

namespace {

constexpr int kDockZone = 20;  // pixels from an edge in which the cursor docks the window

// A side-docked window spans the screen's height above the taskbar, its edge hidden above the top.
void SpanSide(const DockScreen& screen, DockRect& r, int left, int width)
{
    // The old height is lost here, so callers that need it save it first. With a screen 1080 high,
    // a taskbar of 30 and an edge of 2, the window runs from -2 to 1050.
    r = {left, -screen.edgeWidth, left + width, screen.height - screen.taskbarHeight};
}

// A window at the top or bottom edge keeps its place along the edge, but only within the screen: its
// strip must stay where the cursor can touch it, also after the screen became narrower.
void KeepAlongEdge(const DockScreen& screen, DockRect& r)
{
    const int w = r.Width();
    // The max keeps the upper bound of the clamp from falling below 0 when the window is wider
    // than the screen; it then starts at 0.
    const int left = std::clamp(r.left, 0, std::max(0, screen.width - w));
    r.left = left;
    r.right = left + w;
}

}  // namespace

BOOL DetectDock(const POINT& cursor, const DockScreen& screen, DockState& state, DockRect& r)
{
    const int w = r.Width(), h = r.Height();
    // The order settles the corners: top wins over bottom, and both win over the sides.
    if (cursor.y <= kDockZone) {
        r.top = -screen.edgeWidth;
        r.bottom = h - screen.edgeWidth;
        state.edge = kDockTop;
    } else if (cursor.y >= screen.height - screen.taskbarHeight - kDockZone) {
        r.bottom = screen.height - screen.taskbarHeight;
        r.top = r.bottom - h;
        state.edge = kDockBottom;
    } else if (cursor.x < kDockZone || cursor.x >= screen.width - kDockZone) {
        // Saved only on entering the side dock. Later calls of the same drag see the stretched
        // height and would overwrite the real one.
        if (!state.sideDocked) state.heightBeforeSideDock = h;
        const bool left = cursor.x < kDockZone;
        SpanSide(screen, r, left ? 0 : screen.width - w, w);
        state.sideDocked = TRUE;
        state.edge = left ? kDockLeft : kDockRight;
    } else {
        if (state.sideDocked) {
            r.bottom = r.top + state.heightBeforeSideDock;
            state.sideDocked = FALSE;
        }
        // Read before the edge is cleared, so TRUE comes once, on the call that leaves the dock.
        const BOOL undocked = state.edge != kDockNone;
        state.edge = kDockNone;
        return undocked;
    }
    return FALSE;
}

BOOL SlideStep(int edge, bool hide, const DockScreen& screen, DockRect& r)
{
    const int w = r.Width(), h = r.Height();
    // Whole-number steps: a height of 405 gives steps of 40, and the clamp at the end position
    // absorbs the remainder.
    const int stepV = h / kSlideSteps, stepH = w / kSlideSteps;
    BOOL finished = FALSE;
    if (edge == kDockTop || edge == kDockBottom) KeepAlongEdge(screen, r);
    switch (edge) {
        case kDockTop:
            if (hide) {
                r.bottom -= stepV;
                // A window 400 high with its bottom at 398 is at 38 after nine steps; the tenth
                // would give -2 and is set to a frameWidth of 4, which ends the slide.
                if (r.bottom <= screen.frameWidth) r.bottom = screen.frameWidth, finished = TRUE;
                r.top = r.bottom - h;
            } else {
                r.top += stepV;
                if (r.top >= -screen.edgeWidth) r.top = -screen.edgeWidth, finished = TRUE;
                r.bottom = r.top + h;
            }
            break;
        case kDockBottom: {
            // Both ends are measured from the full screen height; the taskbar plays no part in
            // them.
            const int end = hide ? screen.height - screen.frameWidth : screen.height - h;
            r.top += hide ? stepV : -stepV;
            if (hide ? r.top >= end : r.top <= end) r.top = end, finished = TRUE;
            r.bottom = r.top + h;
            break;
        }
        case kDockLeft: {
            const int end = hide ? screen.frameWidth : w;
            r.right += hide ? -stepH : stepH;
            if (hide ? r.right <= end : r.right >= end) r.right = end, finished = TRUE;
            // The right edge leads and the left follows from it, so the width stays. Each step
            // also stretches the window to the full side height again.
            SpanSide(screen, r, r.right - w, w);
            break;
        }
        case kDockRight: {
            const int end = hide ? screen.width - screen.frameWidth : screen.width - w;
            r.left += hide ? stepH : -stepH;
            if (hide ? r.left >= end : r.left <= end) r.left = end, finished = TRUE;
            SpanSide(screen, r, r.left, w);
            break;
        }
        default:
            break;
    }
    return finished;
}

// Ends where a finished hiding slide would. Without an edge the window comes back unchanged.
DockRect DockedAwayRect(const DockRect& window, const DockScreen& screen, DockState& state)
{
    const int w = window.Width(), h = window.Height();
    DockRect r = window;
    if (state.edge == kDockTop || state.edge == kDockBottom) KeepAlongEdge(screen, r);
    switch (state.edge) {
        case kDockTop:
            r.bottom = screen.frameWidth;
            r.top = screen.frameWidth - h;
            break;
        case kDockBottom:
            r.top = screen.height - screen.frameWidth;
            r.bottom = r.top + h;
            break;
        case kDockLeft:
        case kDockRight:
            // The same bookkeeping as in DetectDock, so that a later drag away from the side can
            // restore the height.
            if (!state.sideDocked) state.heightBeforeSideDock = h;
            state.sideDocked = TRUE;
            SpanSide(screen, r, state.edge == kDockLeft ? screen.frameWidth - w : screen.width - screen.frameWidth, w);
            break;
        default:
            break;
    }
    return r;
}

DockRect KeepInside(const DockRect& r, const DockRect& area)
{
    // Shrinking first keeps each clamp's upper bound from falling below its lower one. In an area
    // from 0 to 1000, a window 300 wide at 1900 moves to 700.
    const int w = std::min(r.Width(), area.Width()), h = std::min(r.Height(), area.Height());
    const int left = std::clamp(r.left, area.left, area.right - w);
    const int top = std::clamp(r.top, area.top, area.bottom - h);
    return {left, top, left + w, top + h};
}
