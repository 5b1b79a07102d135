/*
 * Keeps the state of a screen selection and answers what each mouse or cancel action means,
 * leaving windows and painting to the caller. A press starts drawing, moves stretch the tracker's
 * rectangle, and the release ends drawing but keeps the selection. The static helpers work only on
 * their arguments.
 */
#include "media/capture_selection.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr RECT kNoSelection{-1, -1, -1, -1};

}  // namespace

CaptureSelection::CaptureSelection()
{
    m_tracker.m_nStyle = CRectTracker::solidLine | CRectTracker::resizeInside;
    m_tracker.m_rect = kNoSelection;
}

CaptureSelection::Press CaptureSelection::OnLButtonDown(QPoint point)
{
    const int hit = m_tracker.HitTest(POINT{point.x(), point.y()});
    m_buttonDown = true;
    // A new frame can start only when none exists; a press outside an existing one falls through
    // to kNothing.
    if (hit == CRectTracker::hitNothing && !m_hasSelection) {
        m_drawing = true;
        m_start = point;
        return Press::kStartDrawing;
    }
    if (hit != CRectTracker::hitNothing && m_hasSelection) return Press::kTrack;
    return Press::kNothing;
}

// Moves count only while drawing; after kTrack m_drawing is false, so this leaves the rectangle
// alone. A press at (10,10) dragged to (50,40) gives {11,11,50,40}. Dragging up or left gives a
// reversed rectangle, which CopyRect puts in order.
void CaptureSelection::OnMouseMove(QPoint point)
{
    if (!m_drawing) return;
    // The frame runs one pixel outside the selection: through the press point and the mouse point.
    m_tracker.m_rect = RECT{m_start.x() + 1, m_start.y() + 1, point.x(), point.y()};
    // Set here and not at the press, so a click without a move leaves no selection.
    m_hasSelection = true;
}

void CaptureSelection::OnLButtonUp()
{
    m_buttonDown = false;
    m_drawing = false;
}

bool CaptureSelection::DoubleClickCopies(QPoint point) const
{
    return m_hasSelection && m_tracker.HitTest(POINT{point.x(), point.y()}) == CRectTracker::hitMiddle;
}

void CaptureSelection::Clear()
{
    m_hasSelection = false;
    m_drawing = false;
    m_tracker.m_rect = kNoSelection;
}

bool CaptureSelection::OnRButtonUp()
{
    if (!m_hasSelection) return OnCancel();
    Clear();
    return false;
}

bool CaptureSelection::OnCancel()
{
    // With nothing selected the tool closes; otherwise the first call only clears and a second one
    // closes.
    if (!m_hasSelection) return true;
    Clear();
    return false;
}

std::string CaptureSelection::TipText(COLORREF pixel) const
{
    char colour[80];
    std::snprintf(colour, sizeof colour, "\r\n\r\n\r\n ·当前像素RGB (%d,%d,%d)\r\n", GetRValue(pixel), GetGValue(pixel),
                  GetBValue(pixel));
    std::string text = colour;
    // Between the press and the first move neither this nor the later branches apply, and only the
    // colour is shown.
    if (!m_hasSelection && !m_drawing)
        text += "\r\n ·按下鼠标左键不放选择截取\r\n 范围\r\n\r\n ·按ESC键或鼠标右键退出";
    else if (m_drawing && m_hasSelection)
        text += "\r\n ·松开鼠标左键确定截取范围\r\n\r\n ·按ESC键退出";
    else if (m_hasSelection)
        text += "\r\n ·用鼠标左键调整截取范围的\r\n 大小和位置\r\n\r\n·截取范围内双击鼠标左键保存\r\n 图像，结束操作\r\n\r\n"
                "·点击鼠标右键重新选择";
    return text;
}

std::string CaptureSelection::InfoLine(int line, const RECT& rect, QPoint cursor)
{
    char text[64];
    switch (line) {
        case 0: return " 顶点位置 ";
        case 1: std::snprintf(text, sizeof text, " (%d,%d)", static_cast<int>(rect.left), static_cast<int>(rect.top)); break;
        case 2: return " 矩形大小 ";
        case 3:
            std::snprintf(text, sizeof text, " (%d,%d)", static_cast<int>(rect.right - rect.left),
                          static_cast<int>(rect.bottom - rect.top));
            break;
        case 4: return " 光标坐标 ";
        default: std::snprintf(text, sizeof text, " (%d,%d)", cursor.x(), cursor.y()); break;
    }
    return text;
}

// With a text width of 80, a line height of 15 and a screen width of 1024, cursor (100,200) gives
// a box 90 high at (103,107). At x 1000 the text would pass the edge, so left becomes 917; at y 50
// there is no room above, so top becomes 53.
QRect CaptureSelection::InfoBox(QPoint cursor, int textWidth, int lineHeight, int screenWidth)
{
    const int height = 6 * lineHeight;
    int left = cursor.x() + 3, top = cursor.y() - 3 - height;
    if (textWidth + cursor.x() >= screenWidth) left = cursor.x() - 3 - textWidth;
    if (cursor.y() - height <= 0) top = cursor.y() + 3;
    return QRect(left, top, textWidth, height);
}

QImage CaptureSelection::CopyRect(const QImage& frozen, RECT rect)
{
    // The swaps must come before the sizes are taken, or a reversed rectangle would count as
    // empty.
    if (rect.left > rect.right) std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
    const QRect area = QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top).intersected(frozen.rect());
    if (area.isEmpty()) return {};
    return frozen.copy(area);
}
