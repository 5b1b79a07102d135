/*
 * Shows notices one at a time in a small window that slides up in the corner of the work area.
 * AddNotice puts them into m_notices, and ContentChanged marks the cached canvas stale so that
 * paintEvent draws it anew. Showing the window starts the slide timer; the end of the slide starts
 * the display timer, whose ticks expire notices and close the popup once none is left. Click
 * handlers may change the list, so the notice acted on is looked up again by its contents.
 */
#include "controls/notice_popup_dlg.h"

#include "controls/app_settings.h"
#include "controls/artwork.h"
#include "controls/color_math.h"
#include "controls/gradient_fill.h"
#include "controls/popup_skin.h"
#include "controls/ui_fonts.h"
#include "desktop/work_area.h"
#include "platform/clock.h"
#include "platform/text_encoding.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cstdio>

namespace {

constexpr UINT kSlideStepMs = 10;
constexpr int kSlideStepPixels = 3;
constexpr UINT kDisplayTickMs = 1000;
constexpr int kSmallestTextPixels = 9;

void DrawArrow(QPainter& painter, const QRect& r, bool left, COLORREF fill, COLORREF frame)
{
    // Both corners of r are inclusive, so bottom() is one less than top + height. For rows B - 15
    // to B - 6 this gives B - 10, halfway between the corners drawn at B - 15 and B - 5.
    const int middle = (r.top() + r.bottom() + 1) / 2;
    const int l = r.left(), rt = r.left() + r.width();
    QPolygon arrow;
    if (left)
        arrow << QPoint(l, middle) << QPoint(rt, r.top()) << QPoint(rt, r.top() + r.height());
    else
        arrow << QPoint(rt, middle) << QPoint(l, r.top()) << QPoint(l, r.top() + r.height());
    painter.setPen(ToQColor(frame));
    painter.setBrush(ToQColor(fill));
    painter.drawPolygon(arrow);
}

}  // namespace

CNoticePopupDlg::CNoticePopupDlg(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    // A tool window: no taskbar button, never takes the focus from what the user is doing.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    CreateWindowHandle();
    ReadWorkArea();
    // The hit areas of the arrows and the two words, at the bottom edge.
    const int B = kHeight;
    m_rcPrev = QRect(QPoint(20, B - 15), QPoint(29, B - 6));
    m_rcNext = QRect(QPoint(70, B - 15), QPoint(79, B - 6));
    m_rcAction = QRect(QPoint(95, B - 20), QPoint(124, B - 1));
    m_rcClose = QRect(QPoint(130, B - 20), QPoint(159, B - 1));
    ApplyNoticeOpacity(this);
}

void CNoticePopupDlg::ContentChanged()
{
    m_canvasStale = true;
    m_frameUpdate.Request();
}

QPixmap CNoticePopupDlg::NoticeIcon(int icon)
{
    const ImageList* images = AppHeadImages(FALSE);
    if (icon > 0 && images != nullptr && icon < images->size()) return (*images)[icon];
    if (m_applicationIcon.isNull()) m_applicationIcon = LoadIconResource(kApplicationIconId);
    return m_applicationIcon;
}

CNoticePopupDlg::~CNoticePopupDlg()
{
    DestroyWindow();
}

LRESULT CNoticePopupDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        if (wParam == kNoticeSlideTimer) OnSlideTick();
        if (wParam == kNoticeDisplayTimer && !PostponeDisplayTick()) OnDisplayTick();
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

void CNoticePopupDlg::ReadWorkArea()
{
    m_workArea = CornerWorkArea();
}

QRect CNoticePopupDlg::RestingGeometry() const
{
    // The work area's own corner, so that a panel at the left or top of the screen is respected.
    return QRect(m_workArea.x() + m_workArea.width() - kWidth, m_workArea.y() + m_workArea.height() - kHeight,
                 kWidth, kHeight);
}

void CNoticePopupDlg::AddNotice(NoticeItem item, BOOL clearFirst, BOOL show)
{
    if (clearFirst) {
        m_notices.Clear();
        ContentChanged();
    }
    // The clearing above comes first, so an item of lifetime 0 with clearFirst just empties the
    // list. Plug-in tips need a positive lifetime too, though they never expire.
    if (item.lifetime <= 0) return;
    m_notices.Append(std::move(item));
    ContentChanged();
    if (!show) return;
    // A popup already up keeps its place and has only its display period restarted. For a hidden
    // one, show() leads through showEvent to StartSlide, which stops the display timer, so the
    // restart below does nothing.
    if (!isVisible()) this->show();
    RestartDisplayTimer();
}

void CNoticePopupDlg::SlideIn()
{
    if (isVisible())
        StartSlide();
    else
        show();
}

void CNoticePopupDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_canvasStale = true;  // the links' action words may have changed while it was hidden
    // Every show starts a new slide.
    StartSlide();
}

// May be called in the middle of a slide: both timers are stopped first, so nothing expires while
// the popup moves. The work area read here serves every tick of this slide.
void CNoticePopupDlg::StartSlide()
{
    // From just below the work area.
    StopDisplayTimer();
    if (m_nSlideTimer != 0) KillTimer(kNoticeSlideTimer);
    ReadWorkArea();
    m_nSlideOffset = 0;
    const QRect rest = RestingGeometry();
    move(rest.x(), m_workArea.y() + m_workArea.height());
    m_nSlideTimer = SetTimer(kNoticeSlideTimer, kSlideStepMs);
}

void CNoticePopupDlg::OnSlideTick()
{
    m_nSlideOffset += kSlideStepPixels;
    const QRect rest = RestingGeometry();
    // The last step goes to the resting place, not to the offset, which may overshoot: with a
    // height of 100 the 34th tick would reach 102, two pixels too high.
    if (m_nSlideOffset >= kHeight) {
        move(rest.topLeft());
        KillTimer(kNoticeSlideTimer);
        m_nSlideTimer = 0;
        StartDisplayTimer();
        return;
    }
    move(rest.x(), m_workArea.y() + m_workArea.height() - m_nSlideOffset);
}

void CNoticePopupDlg::StartDisplayTimer()
{
    m_displayRestartedAt.reset();
    m_displayTickShortened = false;
    m_nDisplayTimer = SetTimer(kNoticeDisplayTimer, kDisplayTickMs);
}

void CNoticePopupDlg::StopDisplayTimer()
{
    if (m_nDisplayTimer != 0) KillTimer(kNoticeDisplayTimer);
    m_nDisplayTimer = 0;
    m_displayRestartedAt.reset();
    m_displayTickShortened = false;
}

// Only notes the time; the timer runs on, and PostponeDisplayTick makes up the difference at its
// next tick. While the display timer is stopped, as during a slide, this does nothing.
void CNoticePopupDlg::RestartDisplayTimer()
{
    if (m_nDisplayTimer != 0) m_displayRestartedAt = std::chrono::steady_clock::now();
}

bool CNoticePopupDlg::PostponeDisplayTick()
{
    using std::chrono::milliseconds;
    // A restart 700 ms into a period is seen at the 1000 ms tick: since is 300, so the next tick
    // is set 700 ms ahead, a full second after the restart. If no further restart comes, that tick
    // puts the 1000 ms period back and returns false, so OnDisplayTick runs.
    if (m_displayRestartedAt) {
        const auto since =
            std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - *m_displayRestartedAt);
        m_displayRestartedAt.reset();
        if (since.count() < static_cast<long>(kDisplayTickMs)) {
            m_nDisplayTimer = SetTimer(kNoticeDisplayTimer, kDisplayTickMs - static_cast<UINT>(since.count()));
            m_displayTickShortened = true;
            return true;
        }
    }
    // The shortened tick that ends a postponement sets the timer back to its period.
    if (m_displayTickShortened) StartDisplayTimer();
    return false;
}

// Notices still in the list stay there for the next show. Both timers must stop here, as neither
// tick ends its own timer because the window is hidden.
void CNoticePopupDlg::ClosePopup(int)
{
    // What a kind keeps for its notices (such as pending invitations) lasts only as long as they do.
    if (m_notices.Count() == 0) m_links.NoticesEmptied();
    StopDisplayTimer();
    if (m_nSlideTimer != 0) KillTimer(kNoticeSlideTimer);
    m_nSlideTimer = 0;
    hide();
}

void CNoticePopupDlg::ClearAndClose()
{
    if (m_onTipsClosed) {
        // The loop walks a copy, so a handler that changes the list does not disturb it. Tips are
        // reported before Clear takes them out.
        const std::vector<NoticeItem> items = m_notices.Items();
        for (const NoticeItem& item : items) {
            if (item.pluginTip) m_onTipsClosed(item);
        }
    }
    m_notices.Clear();
    ContentChanged();
    ClosePopup();
}

BOOL CNoticePopupDlg::IsCursorInside() const
{
    return isVisible() && frameGeometry().contains(QCursor::pos());
}

void CNoticePopupDlg::OnDisplayTick()
{
    if (!m_bAutoExpire) {
        // Reminders stay until the user closes them.
        StopDisplayTimer();
        return;
    }
    // The timer keeps running under the pointer and ages go on counting, so overdue notices go at
    // a tick after it leaves. Expire wants an age above the lifetime: 10 seconds ends at 11.
    if (IsCursorInside()) return;
    const BOOL removed = m_notices.Expire(LocalUnixSeconds());
    if (m_notices.Count() == 0) {
        ClosePopup();
        return;
    }
    if (removed) ContentChanged();
}

void CNoticePopupDlg::RemoveNotice(int index)
{
    if (!m_notices.Remove(index)) return;
    ContentChanged();
    if (m_notices.Count() == 0) ClosePopup();
}

void CNoticePopupDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) OnLButtonDown(event->position().toPoint());
    if (event->button() == Qt::RightButton) OnRButtonDown();
}

void CNoticePopupDlg::OnLButtonDown(QPoint at)
{
    RestartDisplayTimer();
    if (m_rcPrev.contains(at)) {
        if (m_notices.Prev()) ContentChanged();
        return;
    }
    if (m_rcNext.contains(at)) {
        if (m_notices.Next()) ContentChanged();
        return;
    }
    const int index = m_notices.ShownIndex();
    if (index < 0) return;
    // The areas of the two words do not overlap (x 95 to 124 and 130 to 159), so one press runs at
    // most one of them, and index is not used again once OnAction has changed the list.
    if (m_rcAction.contains(at)) OnAction(index);
    if (m_rcClose.contains(at)) OnClose(index);
}

void CNoticePopupDlg::OnRButtonDown()
{
    ClearAndClose();
}

void CNoticePopupDlg::AnswerPluginTip(int index, const std::string& button)
{
    // A copy: the plug-in's answer may add or remove notices while it runs.
    const NoticeItem item = m_notices.Items()[index];
    if (m_onTipButton) m_onTipButton(item, button);
    RemoveFirstNotice([&item](const NoticeItem& shown) {
        return shown.pluginTip && shown.tipClsid == item.tipClsid && shown.tipKey == item.tipKey &&
               shown.added == item.added;
    });
}

void CNoticePopupDlg::OnClose(int index)
{
    // A plug-in tip's close word is its second button.
    if (m_notices.Items()[index].pluginTip) {
        AnswerPluginTip(index, m_notices.Items()[index].tipButton2);
        return;
    }
    // On an ordinary notice the close word empties the whole list, not just the page shown; a
    // tip's takes out that tip alone.
    ClearAndClose();
}

void CNoticePopupDlg::OnAction(int index)
{
    const NoticeItem item = m_notices.Items()[index];
    if (item.pluginTip) {
        AnswerPluginTip(index, item.tipButton1);
        return;
    }
    if (!m_links.Follow(item.link, item.extra)) return;
    // Following may have added or taken out notices: the one acted on is found again, not by its index.
    RemoveFirstNotice([&item](const NoticeItem& shown) {
        return !shown.pluginTip && shown.added == item.added && shown.charge == item.charge &&
               shown.link == item.link && shown.title == item.title && shown.text == item.text;
    });
}

void CNoticePopupDlg::RemoveFirstNotice(const std::function<bool(const NoticeItem&)>& matches)
{
    const std::vector<NoticeItem>& items = m_notices.Items();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        if (!matches(items[i])) continue;
        RemoveNotice(i);
        return;
    }
}

void CNoticePopupDlg::RemoveNotices(const std::function<bool(const NoticeItem&)>& matches)
{
    // Backwards, so that a removal shifts only entries already looked at: with 3 taken out, 4
    // becomes 3 and the loop goes on to 2.
    for (int i = m_notices.Count() - 1; i >= 0; --i) {
        if (matches(m_notices.Items()[i])) RemoveNotice(i);
    }
}

QString CNoticePopupDlg::ToolTipAt(QPoint at) const
{
    if (m_rcPrev.contains(at)) return GbkToQString("前一条");
    if (m_rcNext.contains(at)) return GbkToQString("后一条");
    const NoticeItem* shown = m_notices.Shown();
    if (shown == nullptr) return QString();
    if (TextRect().contains(at)) return GbkToQString(shown->text);
    if (m_rcAction.contains(at)) return GbkToQString(shown->link);
    return QString();
}

QRect CNoticePopupDlg::TextRect() const
{
    // The top and bottom edges lie 2 pixels inside the frame lines at 30 and B - 20. Drawing,
    // clipping and the tooltip share this box, so they agree on where the text is.
    return QRect(16, 32, width() - 8 - 16, height() - 22 - 32);
}

bool CNoticePopupDlg::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = ToolTipAt(help->pos());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, this);
    return true;
}

void CNoticePopupDlg::paintEvent(QPaintEvent*)
{
    const PopupSkin colours = CurrentPopupSkin();
    // The skin is compared at each paint, so new colours redraw the canvas without a
    // ContentChanged call.
    const bool sameSkin = colours.top == m_canvasSkin.top && colours.bottom == m_canvasSkin.bottom &&
                          colours.frame == m_canvasSkin.frame && colours.text == m_canvasSkin.text;
    if (m_canvasStale || !sameSkin || m_canvas.size() != size()) DrawCanvas(colours);
    QPainter screen(this);
    screen.drawPixmap(0, 0, m_canvas);
}

void CNoticePopupDlg::DrawCanvas(const PopupSkin& colours)
{
    m_canvasStale = false;
    m_canvasSkin = colours;
    const int R = width(), B = height();
    m_canvas = QPixmap(size());
    QPainter painter(&m_canvas);
    GradientFillRect(painter, rect(), GRADIENT_VERTICAL, colours.top, colours.bottom);

    const NoticeItem* shown = m_notices.Shown();
    painter.drawPixmap(QRect(1, 1, 28, 28), NoticeIcon(shown != nullptr ? shown->icon : 0));

    const QFont fontA = UiFont(13), fontB = UiFont(12);
    painter.setPen(ToQColor(colours.text));
    if (shown != nullptr) {
        painter.setFont(fontA);
        painter.drawText(QRect(40, 2, R - 40, 33), Qt::AlignCenter | Qt::TextSingleLine, GbkToQString(shown->title));
        // A long text takes a smaller font rather than run past the frame; the tip shows it whole.
        const QString text = GbkToQString(shown->text);
        // Keeps the alarm red, the clip and the fitted font to this text; left in place, the clip
        // would cut off the frame, arrows and words drawn below.
        painter.save();
        if (shown->alarming) painter.setPen(ToQColor(kPopupAlarmRed));
        painter.setClipRect(TextRect());
        painter.setFont(FittedFont(fontB, TextRect(), text, kSmallestTextPixels));
        painter.drawText(TextRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        painter.restore();
    }

    painter.setPen(ToQColor(colours.frame));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygon({QPoint(8, 30), QPoint(8, B - 20), QPoint(R - 8, B - 20), QPoint(R - 8, 30), QPoint(8, 30)}));
    painter.drawRect(0, 0, R - 1, B - 1);

    DrawArrow(painter, m_rcPrev, true, colours.top, colours.frame);
    DrawArrow(painter, m_rcNext, false, colours.top, colours.frame);

    std::string action = shown != nullptr ? m_links.ActionWord(shown->link) : std::string();
    std::string close = "关闭";
    // A popup that does not expire shows this fixed word instead of the link's. A tip's first
    // button is added after the word, so in an expiring popup a tip without a link shows its
    // button alone.
    if (!m_bAutoExpire) action = "操作";
    if (shown != nullptr && shown->pluginTip) {
        action += shown->tipButton1;
        close = shown->tipButton2;
    }
    painter.setFont(fontA);
    painter.setPen(ToQColor(kPopupWordBlue));
    painter.drawText(m_rcAction, Qt::AlignCenter | Qt::TextSingleLine, GbkToQString(action));
    painter.drawText(m_rcClose, Qt::AlignCenter | Qt::TextSingleLine, GbkToQString(close));

    char counter[32];
    // The newest notice is last in the list: of 3, index 2 is page 1 and index 0 is page 3. An
    // empty list gives (0/0).
    const int page = shown != nullptr ? m_notices.Count() - m_notices.ShownIndex() : 0;
    std::snprintf(counter, sizeof counter, "(%d/%d)", page, m_notices.Count());
    painter.setFont(fontB);
    painter.setPen(ToQColor(colours.text));
    painter.drawText(QRect(30, B - 15, 40, 15), Qt::AlignCenter | Qt::TextWordWrap, counter);
}
