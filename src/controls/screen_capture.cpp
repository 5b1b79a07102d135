#include "controls/screen_capture.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

QPixmap CaptureScreenRect(const QRect& screenRect)
{
    if (screenRect.isEmpty()) return {};
    QScreen* screen = QGuiApplication::screenAt(screenRect.topLeft());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {};
    const QPoint origin = screen->geometry().topLeft();
    return screen->grabWindow(0, screenRect.x() - origin.x(), screenRect.y() - origin.y(), screenRect.width(),
                              screenRect.height());
}
