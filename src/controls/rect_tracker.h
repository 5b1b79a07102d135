#pragma once
// A rectangle the user moves and resizes with the mouse: a frame with eight square handles drawn over
// a window, a hit test of its handles, the matching size cursors, and a modal drag that follows the
// mouse until the left button comes up.
#include "platform/win_types.h"

class QPainter;
class QWidget;

class CRectTracker {
public:
    enum StyleFlags {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32,
    };
    enum TrackerHit {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };

    CRectTracker() = default;
    CRectTracker(const RECT& rect, UINT style) : m_rect(rect), m_nStyle(style) {}
    virtual ~CRectTracker() = default;

    // The frame one pixel outside the rectangle (solid or dotted), hatching, and the handles.
    void Draw(QPainter& dc) const;
    // Everything Draw touches: the normalised rectangle grown by the frame and outside handles.
    void GetTrueRect(RECT* trueRect) const;
    // The part of the tracker under the point (window coordinates), in the sense of m_rect's corners
    // even when m_rect is inverted.
    int HitTest(POINT point) const;
    // Maps a handle between the inverted m_rect and its normalised form (the same mapping both ways).
    int NormalizeHit(int handle) const;
    // Gives the window the size cursor of the part under the point; FALSE (cursor unchanged) when the
    // point is off the tracker.
    BOOL SetCursor(QWidget* window, POINT point) const;
    // Starting at a point on the tracker, moves the rectangle or drags its handle with the mouse until
    // the left button comes up; the window repaints after every change. Escape or the right button
    // restores the rectangle. Without allowInvert the rectangle keeps its minimum size and ends
    // normalised; a clip window keeps the mouse inside its area. TRUE when the rectangle changed.
    BOOL Track(QWidget* window, POINT point, BOOL allowInvert = FALSE, QWidget* clipWindow = nullptr);

    RECT m_rect{};
    UINT m_nStyle = 0;
    int m_nHandleSize = 4;
    int m_minWidth = 8;
    int m_minHeight = 8;

private:
    RECT NormalRect() const;
    RECT FrameRect() const;             // NormalRect grown by the frame line
    RECT HandleRect(int handle) const;  // handle of the normalised rectangle
    bool HandleShown(int handle) const;
};
