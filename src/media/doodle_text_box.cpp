// The doodle board's text tool: a box dragged out with the mouse, typed into through the window's
// editor, resized by its handles and stamped into the picture.
#include "media/doodle_canvas.h"
#include "media/doodle_drawing.h"

#include <QFontMetrics>

#include <algorithm>

using namespace doodle;

namespace {

// Transparent puts down the letters alone; opaque box fills the whole box with m_backColor first.
// Any other mode colours only the ground behind the text, through OpaqueMode in CommitText.
constexpr int kTransparentText = 1;
constexpr int kOpaqueBoxText = 2;

}  // namespace

QSize DoodleCanvas::CharSize() const
{
    const QFontMetrics metrics(m_textFont);
    // A font whose "a" has no extent still gets a box a user can click into.
    return QSize(std::max(1, metrics.horizontalAdvance(QLatin1Char('a'))), std::max(1, metrics.height()));
}

void DoodleCanvas::TextPress(const DoodleMouse& mouse)
{
    // Any state but 1 means no editor is open, so the press starts an empty box at the cursor.
    // With a box open, only a hit on one of the eight handles is stored; a press in the middle
    // leaves m_trackerHit alone and later moves resize nothing.
    if (m_objectState != 1) {
        m_objectState = 0;
        m_textBox = RECT{mouse.point.x(), mouse.point.y(), mouse.point.x(), mouse.point.y()};
        return;
    }
    const int hit = m_tracker.HitTest(POINT{mouse.point.x(), mouse.point.y()});
    if (hit >= CRectTracker::hitTopLeft && hit <= CRectTracker::hitLeft) m_trackerHit = hit;
}

void DoodleCanvas::TextMove(const DoodleMouse& mouse)
{
    // State -1, left behind by a commit, matches neither branch, so dragging on after the click
    // that stamped the text draws no band.
    if (m_objectState == 0) {
        CopyCanvasToScreen();
        m_textBox = Span(m_stroke, mouse.point);
        SetOverlay(kRubberBand, m_textBox);
    } else if (m_objectState == 1 && m_trackerHit >= 0) {
        ResizeTextBox(mouse.point);
    }
}

void DoodleCanvas::TextRelease(const DoodleMouse&)
{
    // The click that stamped the old text ends here: its release only turns -1 into 0 and opens no
    // new box.
    if (m_objectState == -1) {
        m_objectState = 0;
        return;
    }
    if (m_objectState == 1) {
        m_trackerHit = -1;
        return;
    }
    SetOverlay(kNoOverlay, {});
    m_textBox = Normalized(m_textBox);
    // The editor opens before the size check because OnGrowTextBox moves it.
    m_host->ShowTextEditor(m_textBox, m_foreColor, m_backColor, m_textFont);
    const QSize a = CharSize();
    const int width = m_textBox.right - m_textBox.left, height = m_textBox.bottom - m_textBox.top;
    // A new box holds at least five characters by one line. With 8x16 characters a plain click
    // gives a 0x0 box, which grows by 40 and 16; a 10x10 box grows by 30 and 6.
    const bool narrow = width < 5 * a.width(), low = height < a.height();
    if (narrow || low) OnGrowTextBox(low ? a.height() - height : 0, narrow ? 5 * a.width() - width : 0);
    m_tracker.m_rect = m_textBox;
    m_objectState = 1;
}

void DoodleCanvas::OnGrowTextBox(int dh, int dw)
{
    // The height comes first in the arguments. Growth stops at the client edge: with a client
    // width of 400, a right edge at 390 asked to grow by 30 ends at 400, so the box can stay below
    // the wanted size.
    m_textBox.bottom = std::min(m_textBox.bottom + dh, m_clientHeight);
    m_textBox.right = std::min(m_textBox.right + dw, m_clientWidth);
    m_host->MoveTextEditor(m_textBox);
    m_tracker.m_rect = m_textBox;
}

void DoodleCanvas::ResizeTextBox(const QPoint& cursor)
{
    const QSize a = CharSize();
    RECT& box = m_textBox;
    // Handles count clockwise from the top left: corners 0 to 3, then the sides top 4, right 5,
    // bottom 6, left 7. A corner sets two of these flags.
    const bool left = m_trackerHit == 0 || m_trackerHit == 3 || m_trackerHit == 7;
    const bool top = m_trackerHit == 0 || m_trackerHit == 1 || m_trackerHit == 4;
    const bool right = m_trackerHit == 1 || m_trackerHit == 2 || m_trackerHit == 5;
    const bool bottom = m_trackerHit == 2 || m_trackerHit == 3 || m_trackerHit == 6;
    // The opposite edge stays put and the dragged one stops a character short of it: with right at
    // 100 and 8 pixel characters, a cursor at 97 gives left 92.
    if (left) box.left = std::min(cursor.x(), box.right - a.width());
    if (top) box.top = std::min(cursor.y(), box.bottom - a.height());
    if (right) box.right = std::max(cursor.x(), box.left + a.width());
    if (bottom) box.bottom = std::max(cursor.y(), box.top + a.height());
    box = Normalized(box);
    const int width = box.right - box.left, height = box.bottom - box.top;
    // The dragged axis already meets the minimum; the other can still be short after a growth
    // stopped by the client edge or a change to a larger font.
    const bool narrow = width < a.width(), low = height < a.height();
    if (narrow || low) OnGrowTextBox(low ? a.height() - height : 0, narrow ? a.width() - width : 0);
    m_tracker.m_rect = box;
    m_host->MoveTextEditor(box);
}

void DoodleCanvas::OnTextChanged(int lineCount, int lastLineWidth, int lastLineHeight)
{
    if (lineCount <= 0 || m_objectState != 1) return;
    const QSize a = CharSize();
    const int width = m_textBox.right - m_textBox.left, height = m_textBox.bottom - m_textBox.top;
    // Grows by one line when the last line is within two characters of the right edge and another
    // line would not fit, or when the present lines already overflow. With 8x16 characters, an
    // 80x40 box and two lines, a last line of 66 gives 82 >= 80 and 48 > 40, so the height becomes
    // 56.
    if ((lastLineWidth + 2 * a.width() >= width && (lineCount + 1) * lastLineHeight > height) ||
        lineCount * a.height() > height)
        OnGrowTextBox(a.height(), 0);
}

void DoodleCanvas::OnTextFont(const QFont& font, COLORREF color)
{
    m_textFont = font;
    if (color != m_foreColor) {
        m_foreColor = color;
        m_host->ColorPicked(true, color);
    }
    // An open editor is shown again with the same box to take over the new font and colour.
    if (m_objectState == 1 && m_tool == kDoodleText)
        m_host->ShowTextEditor(m_textBox, m_foreColor, m_backColor, m_textFont);
}

void DoodleCanvas::CommitText(const QPoint& cursor)
{
    CopyCanvasToScreen();
    const QString text = m_host->TextEditorText();
    if (!text.isEmpty()) SaveUndoSnapshot();
    const int hit = m_tracker.HitTest(POINT{cursor.x(), cursor.y()});
    // A press on a handle or inside the box keeps it open with m_objectState still 1; only a press
    // elsewhere stamps the text.
    if (hit >= CRectTracker::hitTopLeft && hit <= CRectTracker::hitLeft) {
        m_trackerHit = hit;
        return;
    }
    if (hit == CRectTracker::hitMiddle) return;
    const QRect box(m_textBox.left, m_textBox.top, m_textBox.right - m_textBox.left, m_textBox.bottom - m_textBox.top);
    {
        // The inner scope ends this painter before CopyCanvasToScreen runs.
        LayerPainter dc(m_canvas, m_clientWidth, m_clientHeight);
        if (m_textFillMode == kOpaqueBoxText) dc.fillRect(box, ToQColor(m_backColor));
        if (!text.isEmpty()) {
            dc.setFont(m_textFont);
            dc.setPen(ToQColor(m_foreColor));
            dc.setBackground(ToQColor(m_backColor));
            dc.setBackgroundMode(m_textFillMode == kTransparentText ? Qt::TransparentMode : Qt::OpaqueMode);
            dc.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        }
    }
    CloseTextBox();
    CopyCanvasToScreen();
    m_objectState = -1;
}

void DoodleCanvas::CloseTextBox()
{
    // m_objectState is left to the caller; CommitText sets it to -1 afterwards. The text has to be
    // fetched before this call hides the editor.
    m_host->HideTextEditor();
    m_tracker.m_rect = RECT{-1, -1, -1, -1};
    m_trackerHit = -1;
}
