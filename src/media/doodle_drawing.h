#pragma once
// Drawing helpers of the doodle board: pens of the pen styles, rectangles spanned by two points, and
// painters on a layer clipped to the client area.
#include "controls/color_math.h"
#include "platform/win_types.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>

#include <algorithm>

namespace doodle {

// The pen styles 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none, 6 inside frame.
inline QPen MakePen(int style, int width, COLORREF color)
{
    static const Qt::PenStyle kStyles[] = {Qt::SolidLine,  Qt::DashLine,       Qt::DotLine, Qt::DashDotLine,
                                           Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine};
    QPen pen(ToQColor(color));
    pen.setStyle(style >= 0 && style <= 6 ? kStyles[style] : Qt::SolidLine);
    pen.setWidth(std::max(1, width));
    pen.setCapStyle(width > 1 ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The rectangle with the two points as corners, normalised; right and bottom just outside.
inline RECT Span(QPoint a, QPoint b)
{
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y())};
}

inline RECT Normalized(RECT r)
{
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

inline bool Inside(const RECT& r, QPoint p)
{
    return p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom;
}

inline RECT Clipped(RECT r, int width, int height)
{
    return {std::max(0, r.left), std::max(0, r.top), std::min(width, r.right), std::min(height, r.bottom)};
}

// A painter on the layer that draws only inside the client area, without smoothing (pixels as drawn).
class LayerPainter : public QPainter {
public:
    LayerPainter(QImage& layer, int clientWidth, int clientHeight) : QPainter(&layer)
    {
        setClipRect(QRect(0, 0, clientWidth, clientHeight));
        setRenderHint(QPainter::Antialiasing, false);
    }
};

// Copies the rectangle of the source at srcPos into the target at the rectangle's place.
inline void CopyPixels(QImage& target, const QImage& source, QPoint targetPos, QPoint sourcePos, QSize size)
{
    QPainter dc(&target);
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    dc.drawImage(QRect(targetPos, size), source, QRect(sourcePos, size));
}

}  // namespace doodle
