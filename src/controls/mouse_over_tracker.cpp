/*
 * Turns a stream of move and leave notices into single enter and leave changes, running the
 * actions chosen by the flags once at each.
 */
#include "controls/mouse_over_tracker.h"

void CMouseOverTracker::Attach(QWidget* window, WORD flags)
{
    m_watched = window;
    m_flags = flags;
    if (window != nullptr) window->setMouseTracking(true);
}

bool CMouseOverTracker::OnMouseMove(QWidget* window)
{
    QWidget* w = window != nullptr ? window : m_watched.data();
    if (m_hovering) {
        // After a move from widget A to B, B is tracked, so a late leave from A does not end the
        // hover.
        m_tracked = w;
        return false;
    }
    m_hovering = true;
    RunActions();
    m_tracked = w;
    return true;
}

bool CMouseOverTracker::OnMouseLeave(QWidget* window)
{
    QWidget* w = window != nullptr ? window : m_watched.data();
    if (!m_hovering || w != m_tracked) return false;
    m_hovering = false;
    RunActions();
    return true;
}

void CMouseOverTracker::RunActions()
{
    if (m_watched == nullptr) return;
    if (m_flags & TRACK_REPAINT) m_watched->update();
    if (m_flags & TRACK_FRAME_CHANGE) {
        m_watched->updateGeometry();
        m_watched->update();
    }
}
