#pragma once
// The rules of the screen-capture tool without its window: drawing a selection over the frozen
// screen, adjusting it with the tracker, the read-out text of each state, where the box with the
// selection's corner and size goes beside the cursor, and the part of the frozen picture copied.
#include "controls/capture_tracker.h"
#include "platform/win_types.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <string>

class CaptureSelection {
public:
    enum class Press { kNothing, kStartDrawing, kTrack };

    CaptureSelection();

    // The left button went down: starts a selection when there is none, tracks the existing one when
    // the press is on it, and does nothing outside it.
    Press OnLButtonDown(QPoint point);
    void OnMouseMove(QPoint point);
    void OnLButtonUp();
    // TRUE when a double click at the point copies the selection (inside it, not on its frame).
    bool DoubleClickCopies(QPoint point) const;
    // The right button and Esc first clear a selection; TRUE when the tool closes instead.
    bool OnRButtonUp();
    bool OnCancel();

    bool HasSelection() const { return m_hasSelection; }
    bool ButtonDown() const { return m_buttonDown; }
    bool Drawing() const { return m_drawing; }
    CCaptureTracker& Tracker() { return m_tracker; }
    const CCaptureTracker& Tracker() const { return m_tracker; }

    // The read-out: the pixel's colour and what to do next (GBK, "\r\n" between lines).
    std::string TipText(COLORREF pixel) const;
    // The lines of the information box for the rectangle (the selection with its frame) and cursor.
    static std::string InfoLine(int line, const RECT& rect, QPoint cursor);
    // The information box right of and above the cursor, flipped left at the screen's right edge and
    // below the cursor at its top.
    static QRect InfoBox(QPoint cursor, int textWidth, int lineHeight, int screenWidth);
    // The part of the frozen picture inside the rectangle, normalised and clipped; null when empty.
    static QImage CopyRect(const QImage& frozen, RECT rect);

private:
    void Clear();

    CCaptureTracker m_tracker;
    bool m_buttonDown = false;
    bool m_drawing = false;
    bool m_hasSelection = false;
    QPoint m_start;
};
