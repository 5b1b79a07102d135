/*
 * A single-shot timer, started only while idle, turns a burst of requests into one update() of the
 * widget.
 */
#include "controls/frame_update.h"

#include <QWidget>

FrameUpdate::FrameUpdate(QWidget* widget)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kFrameMs);
    QObject::connect(&m_timer, &QTimer::timeout, widget, [widget] { widget->update(); });
}

void FrameUpdate::Request()
{
    // Restarting a running timer would put the paint off for as long as requests keep coming.
    if (!m_timer.isActive()) m_timer.start();
}
