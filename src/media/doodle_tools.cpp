// The doodle board's tools under the mouse: what a press, a move with a button held, a release and a
// double click draw on the screen layer, and when the drawing is committed.
#include "controls/gradient_fill.h"
#include "media/doodle_canvas.h"
#include "media/doodle_drawing.h"

#include <QPainterPath>
#include <QPolygon>

#include <cmath>
#include <cstdlib>

using namespace doodle;

namespace {

constexpr double kPi = 3.14159265358;
constexpr double kBarbAngle = 0.3490658503977778;  // 20 degrees
constexpr int kArrowLength = 15;

bool IsObjectTool(int tool)
{
    // These tools leave an object open after the release; it enters the canvas only when a later
    // press commits it.
    return tool == kDoodleText || tool == kDoodleSelect || tool == kDoodleFloating;
}

QRect AsQRect(const RECT& r)
{
    // Width and height are passed because a RECT excludes its right and bottom edge: {10, 10, 30,
    // 20} becomes 20 by 10.
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The outline of a shape spanned by the rectangle (tools 12, 14, 15).
QPainterPath ShapePath(int tool, const QRect& area)
{
    // Corner radii of the rounded rectangle are an eighth of each side, so 80x40 gets 10 and 5.
    // Any tool other than the ellipse and the rounded rectangle yields a plain rectangle.
    QPainterPath path;
    if (tool == kDoodleEllipse)
        path.addEllipse(QRectF(area));
    else if (tool == kDoodleRoundRect)
        path.addRoundedRect(QRectF(area), area.width() / 8.0, area.height() / 8.0);
    else
        path.addRect(QRectF(area));
    return path;
}

// Fills and borders a shape by the fill mode: c1 draws, c2 fills; gradients stay inside the outline.
void PaintFilledShape(QPainter& dc, const QPainterPath& outline, const QRect& bounds, int mode, const QPen& border,
                      COLORREF c1, COLORREF c2, int ctrlGradient, bool ctrl)
{
    // Here -1 stands for no gradient. Mode 1 is the border alone, plus a gradient while ctrl is
    // held; 2 fills without a border, 3 with one; 4, 5 and 8 are gradients with a border, 6, 7 and
    // 9 without. An unknown mode draws nothing.
    int gradient = -1;
    bool withBorder = true;
    switch (mode) {
        case 1: gradient = ctrl ? ctrlGradient : -1; break;
        case 2:
            dc.fillPath(outline, ToQColor(c2));
            return;
        case 3:
            dc.fillPath(outline, ToQColor(c2));
            break;
        case 4: gradient = GRADIENT_HORIZONTAL; break;
        case 5: gradient = GRADIENT_VERTICAL; break;
        case 6: gradient = GRADIENT_HORIZONTAL, withBorder = false; break;
        case 7: gradient = GRADIENT_VERTICAL, withBorder = false; break;
        case 8: gradient = GRADIENT_CENTRE; break;
        case 9: gradient = GRADIENT_CENTRE, withBorder = false; break;
        default: return;
    }
    // A perfectly flat drag has a width or height of 0; the gradient is skipped then, but the
    // border is still drawn.
    if (gradient >= 0 && bounds.width() > 0 && bounds.height() > 0) {
        // The outline clip must be gone before the border is drawn, since the pen straddles the
        // outline and its outer half would be cut off. IntersectClip keeps the client area clip in
        // force meanwhile.
        dc.save();
        dc.setClipPath(outline, Qt::IntersectClip);
        GradientFillRect(dc, bounds, gradient, c1, c2);
        dc.restore();
    }
    if (!withBorder) return;
    dc.setPen(border);
    dc.setBrush(Qt::NoBrush);
    dc.drawPath(outline);
}

}  // namespace

double DoodleCanvas::LineAngle(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Two equal points have no direction; returning 0 avoids a division by zero.
    if (length == 0.0) return 0.0;
    // acos only covers 0 to pi, so directions with a negative dy are mirrored into pi to 2 pi:
    // from (0, 0) to (0, -5) gives 3/2 pi.
    if (dy >= 0) return std::acos(dx / length);
    return 2 * std::acos(-1.0) - std::acos(dx / length);
}

void DoodleCanvas::CalcArrowHead(int x1, int y1, int x2, int y2, POINT* barb1, POINT* barb2)
{
    // The y values are negated because screen rows grow downwards while the angle is counted
    // upwards. For a line from (0, 0) to (100, 0) the angle is pi, the barbs lie at 160 and 200
    // degrees, and the points come out as (86, -5) and (86, 5). A line of no length gets a head
    // pointing right.
    const double a = LineAngle(x1, -y1, x2, -y2) + kPi;
    const auto barb = [&](double theta) {
        return POINT{x2 - static_cast<int>(std::trunc(-kArrowLength * std::cos(theta))),
                     y2 + static_cast<int>(std::trunc(-kArrowLength * std::sin(theta)))};
    };
    *barb1 = barb(a - kBarbAngle);
    *barb2 = barb(a + kBarbAngle);
}

void DoodleCanvas::OnMouseDown(const DoodleMouse& mouse)
{
    if (!mouse.left && !mouse.right) return;
    // The left button wins when both are down. The choice is kept for the whole stroke, as the
    // release and the curve presses take their colour from it.
    m_rightButton = !mouse.left;
    m_stroke = mouse.point;
    // Leaving the curve tool halfway keeps the curve as drawn so far and resets the phase, so the
    // next curve starts from its first point.
    if (m_tool != kDoodleCurve && m_curvePhase != 0) {
        SaveUndoSnapshot();
        m_curvePhase = 0;
    }
    // An open polygon is likewise ended by a press with another tool; its snapshot is taken only
    // if it has at least one edge.
    if (m_tool != kDoodlePolygon) {
        if (m_polygon.size() >= 2) SaveUndoSnapshot();
        m_polygon.clear();
    }
    // m_previousTool is set at each release, so after a tool change it still names the tool whose
    // object may be open.
    const int activeTool = m_previousTool != m_tool ? m_previousTool : m_tool;
    bool skip = false;
    // With the tool unchanged, a press on the open object belongs to that object and must not
    // commit it: for text a handle or the inside of the box, for a selection or floating picture
    // its rectangle.
    if (m_previousTool == m_tool) {
        if (m_tool == kDoodleText && m_objectState == 1) {
            const int hit = m_tracker.HitTest(POINT{mouse.point.x(), mouse.point.y()});
            skip = hit >= 0;
        } else if ((m_tool == kDoodleSelect && m_objectState == 1) || m_tool == kDoodleFloating) {
            skip = Inside(m_objectRect, mouse.point);
        } else {
            skip = true;
        }
    }
    if (!skip && m_objectState == 1 && IsObjectTool(activeTool)) {
        const int current = m_tool;
        if (activeTool == kDoodleSelect && !Inside(m_objectRect, mouse.point)) {
            StampObject(true);
            m_objectState = -1;
        } else if (activeTool == kDoodleText) {
            CommitText(mouse.point);
        } else if (activeTool == kDoodleFloating && !Inside(m_objectRect, mouse.point)) {
            StampObject(false);
            m_objectState = -1;
        }
        // Once a floating picture is stamped, the tool goes back to m_lastChosenTool, and this
        // same press already acts with it.
        const int afterCommit = activeTool == kDoodleFloating && m_objectState == -1 ? m_lastChosenTool : current;
        // The old tool is finished by a made-up left release while m_tool names it; only then does
        // the new tool take over. For text this turns state -1 into 0.
        m_tool = activeTool;
        DoodleMouse release;
        release.left = true;
        ReleaseCompletion(activeTool, release);
        m_tool = afterCommit;
        // A click beside the text box only stamps the text. State -1 is restored so that
        // TextRelease swallows the real release, and the return keeps TextPress from starting a
        // box.
        if (activeTool == kDoodleText && m_tool == kDoodleText) {
            m_objectState = -1;
            m_host->PictureChanged();
            return;
        }
    }
    PressAction(mouse);
    m_host->PictureChanged();
}

void DoodleCanvas::OnMouseMove(const DoodleMouse& mouse)
{
    // Moves without a held button draw nothing.
    if (!mouse.left && !mouse.right) return;
    MoveAction(mouse);
    m_host->PictureChanged();
}

void DoodleCanvas::OnMouseUp(const DoodleMouse& mouse)
{
    ReleaseCompletion(m_tool, mouse);
    // Recorded after the release work, so the next press can tell whether the tool was changed in
    // between.
    m_previousTool = m_tool;
    m_host->PictureChanged();
}

void DoodleCanvas::OnLButtonDblClk(const DoodleMouse& mouse)
{
    if (m_tool == kDoodlePolygon && !m_polygon.empty()) {
        // The first vertex is repeated to close the outline. ClosePolygon empties the list, so the
        // release that follows the double click finds no vertices and returns at once.
        m_polygon.push_back(m_polygon.front());
        CopyCanvasToScreen();
        ClosePolygon(mouse.ctrl);
    }
    m_host->PictureChanged();
}

void DoodleCanvas::PressAction(const DoodleMouse& mouse)
{
    const QPoint p = mouse.point;
    const COLORREF c1 = mouse.left ? m_foreColor : m_backColor;
    switch (m_tool) {
        case kDoodleSelect:
            // In state 1 the press takes hold of the lifted selection, so the rectangles must stay
            // as they are for MoveObject.
            if (m_objectState < 1) {
                m_textBox = m_objectRect = m_objectBase = RECT{p.x(), p.y(), p.x(), p.y()};
                m_objectState = 0;
            }
            break;
        case kDoodleFill:
            // Filling is complete at the press: the snapshot is taken here, and neither a move nor
            // the release does anything for this tool.
            FloodFill(p, c1);
            SaveUndoSnapshot();
            break;
        case kDoodlePicker: Pick(mouse); break;
        case kDoodleText: TextPress(mouse); break;
        case kDoodleSpray: SprayBurst(p, c1, mouse.ctrl); break;
        case kDoodleCurve: CurvePress(p); break;
        case kDoodlePolygon:
            // The first press draws nothing; MoveAction adds the first vertex when the mouse
            // moves, so a click without movement starts no polygon.
            if (!m_polygon.empty()) {
                CopyCanvasToScreen();
                DrawPolyline(p);
            }
            break;
        default: break;
    }
}

void DoodleCanvas::MoveAction(const DoodleMouse& mouse)
{
    const QPoint p = mouse.point;
    const COLORREF c1 = mouse.left ? m_foreColor : m_backColor;
    const COLORREF c2 = mouse.left ? m_backColor : m_foreColor;
    switch (m_tool) {
        case kDoodleSelect:
            if (m_objectState == 0) {
                // Rubber band tools copy the canvas to the screen before every redraw, or each
                // intermediate shape would stay visible. Freehand strokes and spray skip this
                // because they build up on the screen.
                CopyCanvasToScreen();
                m_textBox.right = p.x();
                m_textBox.bottom = p.y();
                SetOverlay(kRubberBand, m_textBox);
            } else if (m_objectState == 1) {
                MoveObject(p, true);
            }
            break;
        // The eraser is a solid stroke in the opposite colour, which is the background colour for
        // the left button.
        case kDoodleEraser: DrawStrokeTo(p, 0, m_eraserWidth, c2); break;
        case kDoodlePicker: Pick(mouse); break;
        case kDoodleBrush: DrawStrokeTo(p, m_brushStyle, m_brushWidth, c1); break;
        case kDoodlePencil: DrawStrokeTo(p, m_pencilStyle, m_lineWidth, c1); break;
        case kDoodleText: TextMove(mouse); break;
        case kDoodleSpray: SprayBurst(p, c1, mouse.ctrl); break;
        case kDoodleCurve: CurveMove(p, c1); break;
        case kDoodleLine:
        case kDoodleArrow: {
            CopyCanvasToScreen();
            LayerPainter dc(m_screen, m_clientWidth, m_clientHeight);
            dc.setPen(MakePen(m_lineStyle, m_lineWidth, c1));
            dc.drawLine(m_stroke, p);
            // Qt allows one active painter per image, so this one must end before DrawArrow opens
            // its own on m_screen.
            dc.end();
            if (m_tool == kDoodleArrow) DrawArrow(m_stroke, p, c1);
            break;
        }
        case kDoodleRectangle:
        case kDoodleEllipse:
        case kDoodleRoundRect:
            CopyCanvasToScreen();
            DrawShape(m_tool, m_stroke, p, m_shapeFillMode, c1, c2, mouse.ctrl);
            break;
        case kDoodlePolygon:
            // The first vertex is the press point; later ones are added at each release.
            if (m_polygon.empty()) m_polygon.push_back(m_stroke);
            CopyCanvasToScreen();
            DrawPolyline(p);
            break;
        case kDoodleFloating:
            if (m_objectState != -1) MoveObject(p, false);
            break;
        default: break;
    }
}

void DoodleCanvas::ReleaseCompletion(int tool, const DoodleMouse& mouse)
{
    switch (tool) {
        case kDoodleSelect:
            // State 0 means the selection rectangle was still being spanned; otherwise a lifted
            // selection was being dragged.
            if (m_objectState == 0)
                FinishSelection(mouse.point);
            else
                EndObjectDrag(mouse.point);
            break;
        case kDoodleFloating: EndObjectDrag(mouse.point); break;
        case kDoodleEraser:
        case kDoodleBrush:
        case kDoodlePencil:
        case kDoodleSpray:
        case kDoodleLine:
        case kDoodleArrow:
        case kDoodleRectangle:
        case kDoodleEllipse:
        case kDoodleRoundRect: SaveUndoSnapshot(); break;
        case kDoodlePicker: {
            // Pick chooses the colour to set by the button flags, so the release passes the button
            // remembered from the press.
            DoodleMouse pick = mouse;
            pick.left = !m_rightButton;
            pick.right = m_rightButton;
            Pick(pick);
            break;
        }
        case kDoodleText: TextRelease(mouse); break;
        case kDoodleCurve: CurveRelease(mouse.point, m_rightButton ? m_backColor : m_foreColor); break;
        case kDoodlePolygon: PolygonRelease(mouse); break;
        default: break;
    }
}

// Puts a lifted selection (whose place shows white) or a floating picture into the canvas.
void DoodleCanvas::StampObject(bool liftedSelection)
{
    CopyCanvasToScreen();
    SaveUndoSnapshot();
    if (liftedSelection) {
        QPainter dc(&m_canvas);
        // m_textBox is still the place the selection was lifted from. It is whitened before the
        // copy, because a selection moved by a few pixels overlaps its old place and would lose
        // that part.
        dc.fillRect(AsQRect(m_textBox), Qt::white);
    }
    CopyPixels(m_canvas, m_object, QPoint(m_objectRect.left, m_objectRect.top), QPoint(0, 0),
               AsQRect(m_objectRect).size());
    CopyCanvasToScreen();
}

void DoodleCanvas::MoveObject(const QPoint& cursor, bool liftedSelection)
{
    // The offset is measured from the press point and applied to m_objectBase, which stays fixed
    // during the drag. With a base left of 20 and a press at x 50, a cursor at 65 gives 35 and one
    // at 40 gives 10, however many moves lie between.
    const QPoint offset = cursor - m_stroke;
    m_objectRect = Normalized(RECT{m_objectBase.left + offset.x(), m_objectBase.top + offset.y(),
                                   m_objectBase.right + offset.x(), m_objectBase.bottom + offset.y()});
    CopyCanvasToScreen();
    if (liftedSelection) {
        LayerPainter dc(m_screen, m_clientWidth, m_clientHeight);
        dc.fillRect(AsQRect(m_textBox), Qt::white);
    }
    // Only the visible part is copied, and the source shifts with it: an object at left -15 is
    // shown from 0 and read from its column 15. An object wholly outside gives an empty rectangle
    // and is skipped.
    const RECT shown = Clipped(m_objectRect, m_clientWidth, m_clientHeight);
    if (shown.right > shown.left && shown.bottom > shown.top)
        CopyPixels(m_screen, m_object, QPoint(shown.left, shown.top),
                   QPoint(shown.left - m_objectRect.left, shown.top - m_objectRect.top), AsQRect(shown).size());
}

void DoodleCanvas::FinishSelection(const QPoint& point)
{
    CopyCanvasToScreen();
    m_textBox.right = point.x();
    m_textBox.bottom = point.y();
    m_textBox = Normalized(m_textBox);
    SetOverlay(kNoOverlay, {});
    const QRect lifted = AsQRect(m_textBox);
    // The pixels are copied from the canvas, which itself stays unchanged until StampObject.
    // m_object is not resized here, so it must be large enough for the selection. A click without
    // a drag has nothing to copy.
    if (!lifted.isEmpty()) CopyPixels(m_object, m_canvas, QPoint(0, 0), lifted.topLeft(), lifted.size());
    m_objectState = 1;
    // m_textBox keeps the original place while m_objectRect follows the mouse.
    m_objectRect = m_objectBase = m_textBox;
}

void DoodleCanvas::EndObjectDrag(const QPoint& point)
{
    // The next drag starts from where this one ended. A release outside the object sets state 0,
    // so the next press with the selection tool spans a new rectangle.
    m_objectBase = m_objectRect;
    if (!Inside(m_objectRect, point)) m_objectState = 0;
}

void DoodleCanvas::DrawStrokeTo(const QPoint& point, int style, int width, COLORREF color)
{
    LayerPainter dc(m_screen, m_clientWidth, m_clientHeight);
    dc.setPen(MakePen(style, width, color));
    dc.drawLine(m_stroke, point);
    // The end becomes the start of the next segment, which joins the segments into one stroke.
    m_stroke = point;
}

void DoodleCanvas::DrawShape(int tool, const QPoint& a, const QPoint& b, int mode, COLORREF c1, COLORREF c2,
                             bool ctrl)
{
    // Span orders the corners, so a drag up or to the left gives the same shape as one down to the
    // right.
    const QRect area = AsQRect(Span(a, b));
    LayerPainter dc(m_screen, m_clientWidth, m_clientHeight);
    PaintFilledShape(dc, ShapePath(tool, area), area, mode, MakePen(m_lineStyle, m_lineWidth, c1), c1, c2,
                     GRADIENT_CENTRE, ctrl);
}

void DoodleCanvas::DrawArrow(const QPoint& from, const QPoint& to, COLORREF c1)
{
    POINT barb1{}, barb2{};
    CalcArrowHead(from.x(), from.y(), to.x(), to.y(), &barb1, &barb2);
    LayerPainter dc(m_screen, m_clientWidth, m_clientHeight);
    dc.setPen(MakePen(m_lineStyle, m_lineWidth, c1));
    // The head is a filled triangle with its tip at the line's end; brush and pen share the
    // colour, so no edge shows.
    dc.setBrush(ToQColor(c1));
    dc.drawPolygon(QPolygon({to, QPoint(barb1.x, barb1.y), QPoint(barb2.x, barb2.y)}));
}

void DoodleCanvas::CurvePress(const QPoint& point)
{
    // A curve takes three strokes. The first sets the ends m_curve[0] and m_curve[3], the second
    // bends it through control point 1, the third through control point 2. Phases 1 to 3 name the
    // current stroke and advance at the press, not at the release.
    if (m_curvePhase == 0) {
        m_curvePhase = 1;
        for (QPoint& corner : m_curve) corner = point;
        return;
    }
    CopyCanvasToScreen();
    m_curve[m_curvePhase == 1 ? 1 : 2] = point;
    m_curvePhase = m_curvePhase == 1 ? 2 : 3;
    DrawCurve(m_rightButton ? m_backColor : m_foreColor);
}

void DoodleCanvas::CurveMove(const QPoint& point, COLORREF c1)
{
    CopyCanvasToScreen();
    // During the first stroke the end point is not yet stored, so a straight line to the cursor
    // stands in for the curve.
    if (m_curvePhase == 1) {
        LayerPainter dc(m_screen, m_clientWidth, m_clientHeight);
        dc.setPen(MakePen(m_lineStyle, m_lineWidth, c1));
        dc.drawLine(m_curve[0], point);
        return;
    }
    if (m_curvePhase == 2) m_curve[1] = point;
    if (m_curvePhase == 3) m_curve[2] = point;
    DrawCurve(c1);
}

void DoodleCanvas::CurveRelease(const QPoint& point, COLORREF)
{
    if (m_curvePhase == 1) {
        // Control point 2 starts on the end point and control point 1 still lies on the start, so
        // the curve begins as a straight line.
        m_curve[2] = m_curve[3] = point;
    } else if (m_curvePhase == 2) {
        m_curve[1] = point;
    } else if (m_curvePhase == 3) {
        m_curve[2] = point;
        // Only the third release finishes the curve; until then it is redrawn on the screen at
        // every step.
        m_curvePhase = 0;
        SaveUndoSnapshot();
    }
}

void DoodleCanvas::DrawCurve(COLORREF c1)
{
    // A cubic Bezier curve: it runs from point 0 to point 3 and is pulled towards points 1 and 2
    // without usually touching them.
    QPainterPath path(m_curve[0]);
    path.cubicTo(m_curve[1], m_curve[2], m_curve[3]);
    LayerPainter dc(m_screen, m_clientWidth, m_clientHeight);
    dc.setPen(MakePen(m_lineStyle, m_lineWidth, c1));
    dc.setBrush(Qt::NoBrush);
    dc.drawPath(path);
}

void DoodleCanvas::DrawPolyline(const QPoint& to)
{
    // The argument is added as a last point of the line without being stored as a vertex, so it
    // can follow the cursor. The colour is m_foreColor whichever button is held.
    QPolygon line(static_cast<int>(m_polygon.size()));
    for (std::size_t i = 0; i < m_polygon.size(); ++i) line.setPoint(static_cast<int>(i), m_polygon[i]);
    line << to;
    LayerPainter dc(m_screen, m_clientWidth, m_clientHeight);
    dc.setPen(MakePen(m_lineStyle, m_lineWidth, m_foreColor));
    dc.drawPolyline(line);
}

void DoodleCanvas::PolygonRelease(const DoodleMouse& mouse)
{
    if (m_polygon.empty()) return;
    // The polygon closes when the release lands near the first vertex on both axes. With a line
    // width of 3 the tolerance is 5: for a first vertex at (50, 50), (54, 46) closes it and (56,
    // 50) does not.
    const int tolerance = m_lineWidth + 2;
    const QPoint first = m_polygon.front();
    const bool closed = std::abs(mouse.point.x() - first.x()) <= tolerance &&
                        std::abs(mouse.point.y() - first.y()) <= tolerance;
    m_polygon.push_back(closed ? first : mouse.point);
    CopyCanvasToScreen();
    if (closed) {
        ClosePolygon(mouse.ctrl);
        return;
    }
    // DrawPolyline appends its argument itself, so the newest vertex is taken out for the call and
    // put back; otherwise it would be drawn twice.
    const QPoint last = m_polygon.back();
    m_polygon.pop_back();
    DrawPolyline(last);
    m_polygon.push_back(last);
}

void DoodleCanvas::ClosePolygon(bool ctrl)
{
    QPolygon shape;
    for (const QPoint& point : m_polygon) shape << point;
    QPainterPath outline;
    // Where the outline crosses itself, areas enclosed an even number of times stay unfilled.
    outline.setFillRule(Qt::OddEvenFill);
    outline.addPolygon(shape);
    outline.closeSubpath();
    {
        // The painter's scope ends before the snapshot is taken.
        LayerPainter dc(m_screen, m_clientWidth, m_clientHeight);
        PaintFilledShape(dc, outline, shape.boundingRect(), m_shapeFillMode,
                         MakePen(m_lineStyle, m_lineWidth, m_foreColor), m_foreColor, m_backColor,
                         GRADIENT_HORIZONTAL, ctrl);
    }
    m_polygon.clear();
    SaveUndoSnapshot();
}

void DoodleCanvas::FloodFill(const QPoint& point, COLORREF color)
{
    if (point.x() < 0 || point.y() < 0 || point.x() >= m_clientWidth || point.y() >= m_clientHeight) return;
    const QRgb target = m_screen.pixel(point);
    const QRgb fill = ToQColor(color).rgb();
    // Needed for the loop to end: with equal colours the filled pixels would still match the
    // target and be queued again and again.
    if (target == fill) return;
    // Spans of the surface's colour, filled row by row; the stack is bounded by the client area.
    std::vector<QPoint> pending{point};
    while (!pending.empty()) {
        const QPoint seed = pending.back();
        pending.pop_back();
        // Rows are read as 32 bit pixels, so m_screen must have a 32 bit format.
        auto* row = reinterpret_cast<QRgb*>(m_screen.scanLine(seed.y()));
        // Another span may have filled this seed after it was queued.
        if (row[seed.x()] != target) continue;
        int left = seed.x(), right = seed.x();
        while (left > 0 && row[left - 1] == target) --left;
        while (right + 1 < m_clientWidth && row[right + 1] == target) ++right;
        for (int x = left; x <= right; ++x) row[x] = fill;
        // Each run of the target colour above and below gets one seed, at its first pixel under
        // the span. If columns 0, 1 and 3 of the span 0 to 3 match, seeds go to 0 and 3. Diagonal
        // neighbours are not looked at, so the fill does not slip through a diagonal line.
        for (const int y : {seed.y() - 1, seed.y() + 1}) {
            if (y < 0 || y >= m_clientHeight) continue;
            const auto* next = reinterpret_cast<const QRgb*>(m_screen.constScanLine(y));
            for (int x = left; x <= right; ++x)
                if (next[x] == target && (x == left || next[x - 1] != target)) pending.emplace_back(x, y);
        }
    }
}

void DoodleCanvas::Pick(const DoodleMouse& mouse)
{
    const QPoint p = mouse.point;
    if (p.x() < 0 || p.y() < 0 || p.x() >= m_clientWidth || p.y() >= m_clientHeight) return;
    // Reads the screen layer, so the colour is the one drawn there at that moment. Points outside
    // the client area change nothing.
    const COLORREF color = ToColorRef(QColor(m_screen.pixel(p)));
    if (mouse.left) {
        m_foreColor = color;
        m_host->ColorPicked(true, color);
    } else if (mouse.right) {
        m_backColor = color;
        m_host->ColorPicked(false, color);
    }
}

void DoodleCanvas::SprayBurst(const QPoint& point, COLORREF c1, bool ctrl)
{
    // At least 1, since the modulo below would otherwise divide by zero.
    const int size = std::max(1, m_spraySize);
    const auto rnd = [this] { return static_cast<int>(m_random() & 0x7FFF); };
    // Size 10 makes 201 tries with offsets from -10 to 9; those outside the circle of radius 10
    // are dropped, leaving roughly three quarters.
    for (int i = 0; i < size * 20 + 1; ++i) {
        const int dx = rnd() % (2 * size) - size;
        const int dy = rnd() % (2 * size) - size;
        if (dx * dx + dy * dy > size * size) continue;
        const QPoint at = point + QPoint(dx, dy);
        COLORREF color = c1;
        if (ctrl) {
            const int red = rnd() % 256, green = rnd() % 256, blue = rnd() % 256;
            color = RGB(red, green, blue);
        }
        // setPixel does not pass through a clipped painter, so the client area is checked by hand.
        if (at.x() >= 0 && at.y() >= 0 && at.x() < m_clientWidth && at.y() < m_clientHeight)
            m_screen.setPixel(at, ToQColor(color).rgb());
    }
}
