// The chat window paints its own background: the skin colour, the title band over the message area
// and the frames; the side panel's sections and the peer's data are drawn between the controls.
#include "chat/chat_dlg.h"

#include "common/settings.h"
#include "controls/color_math.h"
#include "controls/gradient_fill.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

void CChatDlg::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    const CSettings* settings = m_pSettings;
    if (settings == nullptr) return;
    const int M = width() - (m_bSidePanelShown ? m_nSidePanelWidth : 0);
    const int Y = 35;
    dc.fillRect(rect(), ToQColor(settings->ChatBkColor1));
    GradientFillRect(dc, QRect(3, Y + 3, M - 3, 17), GRADIENT_VERTICAL, settings->ChatBkColor1,
                     settings->ChatBkColor2);
    m_rcTitleBand = RECT{3, Y + 3, M, Y + 20};
    m_rcTitleText = RECT{21, Y + 3, M, Y + 20};
    dc.setPen(ToQColor(settings->ChatMsgWndFrameClr));
    dc.setBrush(Qt::NoBrush);
    dc.drawRoundedRect(QRect(2, Y + 2, M - 5, height() - 30 - Y - 3), 2.5, 2.5);
}

void CChatDlg::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
}

bool CChatDlg::event(QEvent* event)
{
    return QWidget::event(event);
}

void CChatDlg::DrawSendProgress(int) {}

std::string CChatDlg::FillPeerTemplate(const std::string& templateText) const
{
    return templateText;
}
