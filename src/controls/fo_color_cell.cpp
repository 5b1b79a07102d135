/*
 * Draws, frames and hit-tests one colour swatch, a rectangle or a hexagon as m_bHexagon says.
 * SetHexagon computes the six points that hit test, drawing and bounds share; a rectangular cell
 * works from m_rect instead. The selection frame is painted over the swatch, so DrawSelected has
 * to follow Draw.
 */
#include "controls/fo_color_cell.h"

#include "controls/color_math.h"
#include "controls/fo_sys_colors.h"
#include "controls/frame_3d.h"
#include "controls/win_rect.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

// Times the width of a hexagon this gives half the length of its upright sides.
constexpr float kHalfInverseSqrt3 = 0.57735026f * 0.5f;

int RoundHalfAway(float v)
{
    return static_cast<int>(std::lround(v));
}

// A band of the given width just inside the rectangle.
void FrameRect(QPainter& dc, const QRect& r, const QColor& colour, int width)
{
    dc.fillRect(r.left(), r.top(), r.width(), width, colour);
    // QRect's bottom and right are the last pixels inside: a band 2 wide that ends at 9 starts at
    // 9 - 2 + 1 = 8.
    dc.fillRect(r.left(), r.bottom() - width + 1, r.width(), width, colour);
    dc.fillRect(r.left(), r.top(), width, r.height(), colour);
    dc.fillRect(r.right() - width + 1, r.top(), width, r.height(), colour);
}

}  // namespace

BOOL CFOColorCellObj::HitTest(int x, int y) const
{
    if (!m_bHexagon) return Contains(m_rect, {x, y});
    // Until SetHexagon has run all points are (0, 0), so the box has no area and nothing is hit.
    if (IsRectEmpty(GetBounds())) return FALSE;
    QPolygon outline;
    for (const POINT& p : m_points)
        outline << QPoint(p.x, p.y);
    return outline.containsPoint(QPoint(x, y), Qt::OddEvenFill);
}

void CFOColorCellObj::Draw(QPainter& dc) const
{
    const CFOSysColors& sys = FoSysColors();
    dc.save();
    dc.fillRect(ToQRect(m_rect), ToQColor(sys.face));
    if (!m_bHexagon) {
        const QRect swatch = ToQRect(m_rect).adjusted(m_nBorder, m_nBorder, -m_nBorder, -m_nBorder);
        dc.fillRect(swatch, ToQColor(m_color));
        Draw3dRect(dc, swatch, sys.shadow2, sys.shadow2);
    } else {
        QPolygon outline;
        for (const POINT& p : m_points)
            outline << QPoint(p.x, p.y);
        dc.setPen(Qt::NoPen);
        dc.setBrush(ToQColor(m_color));
        dc.drawPolygon(outline);
    }
    dc.restore();
}

void CFOColorCellObj::DrawRectSelection(QPainter& dc, const RECT& rect)
{
    // For a cell whose left edge is 10, white fills columns 11 and 12 and black column 9, one
    // pixel outside the cell. Draw fills no further than m_rect, so it does not erase that black
    // line.
    const QRect inner = ToQRect(rect).adjusted(1, 1, -1, -1);
    FrameRect(dc, inner, Qt::white, 2);
    FrameRect(dc, inner.adjusted(-2, -2, 2, 2), Qt::black, 1);
}

void CFOColorCellObj::DrawSelected(QPainter& dc) const
{
    if (!m_bHexagon) {
        DrawRectSelection(dc, m_rect);
        return;
    }
    // A stroke centred on the outline and clipped to the hexagon frames its inside by half the width.
    QPainterPath outline;
    QPolygon points;
    for (const POINT& p : m_points)
        points << QPoint(p.x, p.y);
    outline.addPolygon(points);
    outline.closeSubpath();
    dc.save();
    dc.setClipPath(outline);
    dc.setBrush(Qt::NoBrush);
    // The clip leaves 3 pixels of the white stroke. Black then covers the outermost one, or two on
    // a white cell, where the white band does not stand out from the fill.
    dc.setPen(QPen(Qt::white, 6));
    dc.drawPath(outline);
    dc.setPen(QPen(Qt::black, m_color == 0xFFFFFF ? 4 : 2));
    dc.drawPath(outline);
    dc.restore();
}

void CFOColorCellObj::SetHexagon(int x, int y, int size)
{
    // Size 12 around (20, 20) gives h = 3.46 and half = 6: the upper points are (14, 17), (20, 14)
    // and (26, 17), the lower ones (26, 24), (20, 27) and (14, 24), each moved down by one. An odd
    // size loses its half pixel in size / 2.
    const float h = static_cast<float>(size) * kHalfInverseSqrt3;
    const float half = static_cast<float>(size / 2);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    m_points[0] = {RoundHalfAway(fx - half), RoundHalfAway(fy - h)};
    m_points[1] = {RoundHalfAway(fx), RoundHalfAway(fy - half)};
    m_points[2] = {RoundHalfAway(fx + half), RoundHalfAway(fy - h)};
    m_points[3] = {RoundHalfAway(fx + half), RoundHalfAway(fy + h) + 1};
    m_points[4] = {RoundHalfAway(fx), RoundHalfAway(fy + half) + 1};
    m_points[5] = {RoundHalfAway(fx - half), RoundHalfAway(fy + h) + 1};
}

RECT CFOColorCellObj::GetBounds() const
{
    if (!m_bHexagon) return m_rect;
    // Starting from a real point keeps (0, 0) out of the box. Right and bottom are the largest
    // coordinates themselves, not one past them.
    RECT box{m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y};
    for (const POINT& p : m_points) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}
