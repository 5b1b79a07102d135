/*
 * Grabs the area as an image and converts it for drawing, passing a failed grab on as a null
 * pixmap.
 */
#include "controls/screen_capture.h"

#include "desktop/screen_grab.h"

#include <QRect>

QPixmap CaptureScreenRect(const QRect& screenRect)
{
    const QImage picture = GrabScreenArea(screenRect);
    return picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
}
