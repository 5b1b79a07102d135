/*
 * Paints the latest remote picture at the scroll bars' offsets and hands mouse, wheel and key
 * events to onInput. SetImage and resizing keep the scroll ranges in step with picture and
 * viewport, and both painting and RemotePoint read the bars' values, so what is drawn and what is
 * clicked agree. Events are passed on unfiltered; the control flag here only picks the pointer and
 * decides who gets the wheel.
 */
#include "transfer/remote_screen_wnd.h"

#include "platform/text_encoding.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

const QColor kGround(128, 128, 128);
const char* const kFullScreenHint = "按F10退出全屏";

}  // namespace

CRemoteScreenWnd::CRemoteScreenWnd(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::ForbiddenCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void CRemoteScreenWnd::SetImage(const QImage& image)
{
    if (!image.isNull()) {
        const bool resized = image.size() != m_image.size();
        m_image = image;
        // Pictures of the same size leave the ranges alone, so the scroll position holds from one
        // frame to the next.
        if (resized) UpdateScrollBars();
    }
    viewport()->update();
}

void CRemoteScreenWnd::SetControlMode(bool control)
{
    m_control = control;
    viewport()->setCursor(control ? Qt::ArrowCursor : Qt::ForbiddenCursor);
}

void CRemoteScreenWnd::SetFullScreen(bool fullScreen)
{
    m_fullScreen = fullScreen;
    viewport()->update();
}

QPoint CRemoteScreenWnd::RemotePoint(const QPoint& viewportPoint) const
{
    // With the bars at 300 and 200, the viewport point (100, 50) is the remote point (400, 250).
    return viewportPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CRemoteScreenWnd::UpdateScrollBars()
{
    const QSize area = viewport()->size();
    // A picture 1920 wide in an 800 wide viewport scrolls from 0 to 1120. A narrower one would
    // give a negative maximum, so it is held at 0 and the bar disappears.
    horizontalScrollBar()->setRange(0, std::max(0, m_image.width() - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, m_image.height() - area.height()));
    verticalScrollBar()->setPageStep(area.height());
    verticalScrollBar()->setSingleStep(20);
}

void CRemoteScreenWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), kGround);
    if (!m_image.isNull())
        painter.drawImage(QPoint(-horizontalScrollBar()->value(), -verticalScrollBar()->value()), m_image);
    if (m_fullScreen) {
        painter.setPen(Qt::red);
        painter.drawText(QPoint(500, painter.fontMetrics().ascent()), GbkToQString(kFullScreenHint));
    }
}

void CRemoteScreenWnd::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void CRemoteScreenWnd::scrollContentsBy(int, int)
{
    // paintEvent reads the offsets afresh, so a full repaint is enough, and the full screen hint
    // stays in its place.
    viewport()->update();
}

bool CRemoteScreenWnd::viewportEvent(QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            if (onInput) onInput(static_cast<QInputEvent*>(event));
            // In control mode the wheel belongs to the remote desktop; passing it to the base
            // class would scroll the local picture as well.
            if (event->type() == QEvent::Wheel && m_control) return true;
            break;
        default:
            break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CRemoteScreenWnd::keyPressEvent(QKeyEvent* event)
{
    // The base class is left out so that arrow and page keys do not scroll the picture. The event
    // also stays accepted, so it does not travel on to the parent window and get handled twice.
    if (onInput) onInput(event);
}

void CRemoteScreenWnd::keyReleaseEvent(QKeyEvent* event)
{
    if (onInput) onInput(event);
}

bool CRemoteScreenWnd::focusNextPrevChild(bool)
{
    // Tab belongs to the remote desktop while the picture has the focus.
    return false;
}
