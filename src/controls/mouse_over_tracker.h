#pragma once
// Tells when the mouse enters and leaves a widget (or one of several widgets it is told about), so that
// the widget can repaint its hover look.
#include "platform/win_types.h"

#include <QPointer>
#include <QWidget>

constexpr WORD TRACK_REPAINT = 0x1;       // repaint the watched widget on enter and leave
constexpr WORD TRACK_FRAME_CHANGE = 0x2;  // also recompute its geometry (its frame) on enter and leave

struct CMouseOverTracker {
    // Watches `window` (which then gets mouse moves without a button held).
    void Attach(QWidget* window, WORD flags);
    bool IsHovering() const { return m_hovering; }
    // True when hovering has just begun; a move over another widget hands the leave notice over.
    bool OnMouseMove(QWidget* window = nullptr);
    // True when the leave belonged to the tracked widget and hovering ended.
    bool OnMouseLeave(QWidget* window = nullptr);

private:
    void RunActions();

    QPointer<QWidget> m_watched;
    QPointer<QWidget> m_tracked;  // the widget whose leave ends the hover
    WORD m_flags = 0;
    bool m_hovering = false;
};
