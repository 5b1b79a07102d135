/*
 * Checks and normalizes the rectangle, then hands it to a linear or a diamond fill. Both turn a
 * pixel's position into a step count and let Blend mix the two colours channel by channel. The
 * linear fill paints whole rows or columns, while the diamond is built in an image and drawn once.
 */
#include "controls/gradient_fill.h"

#include "controls/color_math.h"

#include <QImage>
#include <QPainter>
#include <QRect>

namespace {

// The colour `step` of `steps` on the way from `from` (step 0) to `to` (step == steps).
COLORREF Blend(COLORREF from, COLORREF to, int step, int steps)
{
    // A rectangle one pixel long gives zero steps; returning here avoids dividing by zero.
    if (steps <= 0) return from;
    // Multiplying before dividing keeps the precision: from 0 to 255 at step 1 of 2 gives 127,
    // where dividing first would give 0.
    auto channel = [&](int a, int b) { return a + (b - a) * step / steps; };
    return RGB(channel(GetRValue(from), GetRValue(to)), channel(GetGValue(from), GetGValue(to)),
               channel(GetBValue(from), GetBValue(to)));
}

void FillLinear(QPainter& dc, const QRect& rect, bool vertical, COLORREF colour1, COLORREF colour2)
{
    // One less than the length, so that the last line reaches colour2: 10 rows give 9 steps, and
    // row 9 is step 9 of 9.
    const int steps = (vertical ? rect.height() : rect.width()) - 1;
    for (int i = 0; i <= steps; ++i) {
        const QColor colour = ToQColor(Blend(colour1, colour2, i, steps));
        if (vertical)
            dc.fillRect(QRect(rect.left(), rect.top() + i, rect.width(), 1), colour);
        else
            dc.fillRect(QRect(rect.left() + i, rect.top(), 1, rect.height()), colour);
    }
}

// A diamond: the colour depends on the distance |dx| + |dy| from the centre, the right and lower
// halves mirroring the left and upper ones, so the four corners all reach colour1.
void FillFromCentre(QPainter& dc, const QRect& rect, COLORREF colour1, COLORREF colour2)
{
    const int cx = rect.left() + rect.width() / 2;
    const int cy = rect.top() + rect.height() / 2;
    const int halfWidth = cx - rect.left();
    const int halfHeight = cy - rect.top();
    const int steps = halfWidth + halfHeight;
    QImage image(rect.size(), QImage::Format_RGB32);
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        // The + 1 makes the halves mirror each other: a height of 4 gives the distances 2, 1, 1,
        // 2.
        const int dy = y < cy ? cy - y : y - cy + 1;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y - rect.top()));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const int dx = x < cx ? cx - x : x - cx + 1;
            // An odd size reaches one step further on the right or bottom: a width of 5 gives 2,
            // 1, 1, 2, 3. The cap at steps keeps those corners at colour1 instead of running past
            // it.
            const COLORREF c = Blend(colour2, colour1, std::min(dx + dy, steps), steps);
            line[x - rect.left()] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
        }
    }
    dc.drawImage(rect.topLeft(), image);
}

}  // namespace

BOOL GradientFillRect(QPainter& dc, const QRect& rect, int mode, COLORREF colour1, COLORREF colour2)
{
    const QRect area = rect.normalized();
    if (area.isEmpty()) return FALSE;
    // This comes before the mode is looked at, so equal colours are filled whatever the mode.
    if (colour1 == colour2) {
        dc.fillRect(area, ToQColor(colour1));
        return TRUE;
    }
    switch (mode) {
        case GRADIENT_HORIZONTAL:
        case GRADIENT_VERTICAL:
            FillLinear(dc, area, mode == GRADIENT_VERTICAL, colour1, colour2);
            return TRUE;
        case GRADIENT_CENTRE:
            FillFromCentre(dc, area, colour1, colour2);
            return TRUE;
        default:
            return FALSE;
    }
}
