#pragma once
// A copy of what the screen shows in a rectangle (screen coordinates).
#include <QPixmap>

class QRect;

// A null pixmap when there is no screen or the area cannot be read.
QPixmap CaptureScreenRect(const QRect& screenRect);
