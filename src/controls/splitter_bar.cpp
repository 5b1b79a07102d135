/*
 * Paints a coloured bar and turns left-button drags into messages to the enclosing window.
 * m_bDragging links the three mouse handlers: the press sets it, moves report only while it is
 * set, and the release reports the end and clears it.
 */
#include "controls/splitter_bar.h"

#include "controls/color_math.h"
#include "desktop/widget_windows.h"
#include "platform/message_window.h"

#include <QMouseEvent>
#include <QPainter>

CSplitterBar::CSplitterBar(QWidget* parent) : QWidget(parent)
{
    // The setter is used so that the cursor shape matches the default direction from the start.
    SetHorizontal(TRUE);
}

void CSplitterBar::SetHorizontal(BOOL horizontal)
{
    m_bHorizontal = horizontal;
    setCursor(m_bHorizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}

void CSplitterBar::SetColor(COLORREF color)
{
    m_color = color;
    update();
}

void CSplitterBar::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.fillRect(rect(), ToQColor(m_color));
}

void CSplitterBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) m_bDragging = TRUE;
    QWidget::mousePressEvent(event);
}

void CSplitterBar::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (!m_bDragging) return;
    // Screen coordinates stay steady while the owner moves the bar under the cursor; local ones
    // would shift with it.
    const QPoint cursor = event->globalPosition().toPoint();
    NotifyOwner({cursor.x(), cursor.y()});
}

void CSplitterBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (m_bDragging) NotifyOwner({-1, -1});
        m_bDragging = FALSE;
    }
    QWidget::mouseReleaseEvent(event);
}

void CSplitterBar::NotifyOwner(POINT cursor) const
{
    for (QWidget* owner = parentWidget(); owner != nullptr; owner = owner->parentWidget()) {
        // The message carries the address of this call's own parameter, so the receiver must copy
        // the point before it returns.
        if (HWND window = WindowOfWidget(owner)) {
            ::SendMessage(window, WM_SPLITTER_MOVE, reinterpret_cast<WPARAM>(&cursor), m_bHorizontal ? 1 : 0);
            return;
        }
    }
}
