#include "mainwnd/panel_tool_bar.h"

#include "controls/artwork.h"
#include "controls/color_math.h"
#include "platform/message_window.h"
#include "platform/text_encoding.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <array>

namespace {

constexpr UINT IDB_TOOL_STRIP = 382;
constexpr COLORREF kIconMaskColor = 0xECC7A9;
constexpr int kLeaveCheckMs = 100;
constexpr qreal kGreyedOpacity = 0.3;

constexpr std::array<const char*, CPanelToolBar::kButtonCount> kTips = {
    "刷新用户",
    "多人群发,可以给多人群发消息",
    "最近联系人",
    "搜索,在列表中搜索用户",
    "共享,查看所有没有设置密码的共享文件",
    "设置",
    "更多功能",
    "帮助",
};

}  // namespace

CPanelToolBar::CPanelToolBar(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    m_leaveTimer.setInterval(kLeaveCheckMs);
    QObject::connect(&m_leaveTimer, &QTimer::timeout, this, [this] { CheckCursorLeft(); });
}

BOOL CPanelToolBar::Create(int x, int y, QWidget* parent, UINT id)
{
    setParent(parent);
    hide();
    setGeometry(x, y, kWidth, kHeight);
    m_controlId = id;
    return TRUE;
}

void CPanelToolBar::SetButtonEnabled(int index, bool enabled)
{
    if (index < 0 || index >= kButtonCount) return;
    if (enabled)
        m_disabledButtons &= ~(1u << index);
    else
        m_disabledButtons |= 1u << index;
    update();
}

bool CPanelToolBar::IsButtonEnabled(int index) const
{
    return index >= 0 && index < kButtonCount && (m_disabledButtons & (1u << index)) == 0;
}

int CPanelToolBar::ButtonAt(int x)
{
    const int index = x / kButtonWidth;
    return x < 0 || index >= kButtonCount ? -1 : index;
}

const char* CPanelToolBar::ButtonTip(int index)
{
    return index >= 0 && index < kButtonCount ? kTips[index] : "";
}

void CPanelToolBar::paintEvent(QPaintEvent*)
{
    if (m_icons.isNull()) m_icons = QPixmap::fromImage(MaskedBitmap(LoadBitmapResource(IDB_TOOL_STRIP), kIconMaskColor));
    QPainter dc(this);
    dc.fillRect(rect(), ToQColor(m_backgroundColor));
    for (int i = 0; i < kButtonCount; ++i) {
        dc.setOpacity(IsButtonEnabled(i) ? 1.0 : kGreyedOpacity);
        dc.drawPixmap(4 + kButtonWidth * i, 0, m_icons, kHeight * i, 0, kHeight, kHeight);
    }
    dc.setOpacity(1.0);
    if (m_hoverIndex < 0 || !IsButtonEnabled(m_hoverIndex)) return;
    // A raised frame: light at the top and left, shadow at the bottom and right.
    const QRect cell(kButtonWidth * m_hoverIndex, 0, kButtonWidth, kHeight);
    dc.setPen(palette().color(QPalette::Light));
    dc.drawLine(cell.topLeft(), cell.topRight() - QPoint(1, 0));
    dc.drawLine(cell.topLeft(), cell.bottomLeft() - QPoint(0, 1));
    dc.setPen(palette().color(QPalette::Dark));
    dc.drawLine(cell.bottomLeft(), cell.bottomRight());
    dc.drawLine(cell.topRight(), cell.bottomRight());
}

void CPanelToolBar::mouseMoveEvent(QMouseEvent* event)
{
    m_hoverIndex = ButtonAt(event->position().toPoint().x());
    update();
    m_leaveTimer.start();
}

void CPanelToolBar::CheckCursorLeft()
{
    if (rect().contains(mapFromGlobal(QCursor::pos()))) return;
    m_hoverIndex = -1;
    update();
    m_leaveTimer.stop();
}

void CPanelToolBar::mouseReleaseEvent(QMouseEvent* event)
{
    // The button under the release counts, wherever the press was.
    if (event->button() != Qt::LeftButton || m_notifyWnd == nullptr) return;
    const int x = event->position().toPoint().x();
    if (!IsButtonEnabled(ButtonAt(x))) return;
    ::SendMessage(m_notifyWnd, WM_TOOLSTRIP_CLICKED, static_cast<WPARAM>(x / kButtonWidth), 0);
}

bool CPanelToolBar::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = ButtonAt(help->pos().x());
    if (index < 0) {
        QToolTip::hideText();
    } else {
        const QString tip = QStringLiteral("<div style='color:#0000ff'>%1</div>").arg(GbkToQString(kTips[index]).toHtmlEscaped());
        QToolTip::showText(help->globalPos(), tip, this,
                           QRect(kButtonWidth * index, 0, kButtonWidth, kHeight));
    }
    return true;
}
