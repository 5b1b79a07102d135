/*
 * Paints the frame as four one-pixel fills, which leaves the painter's pen and brush untouched.
 */
#include "controls/frame_3d.h"

#include "controls/color_math.h"

#include <QPainter>

void Draw3dRect(QPainter& dc, const QRect& rect, COLORREF topLeft, COLORREF bottomRight)
{
    dc.fillRect(rect.left(), rect.top(), rect.width() - 1, 1, ToQColor(topLeft));
    dc.fillRect(rect.left(), rect.top(), 1, rect.height() - 1, ToQColor(topLeft));
    // QRect's right() and bottom() are the last pixels inside, so the frame stays within rect.
    dc.fillRect(rect.right(), rect.top(), 1, rect.height(), ToQColor(bottomRight));
    dc.fillRect(rect.left(), rect.bottom(), rect.width(), 1, ToQColor(bottomRight));
}
