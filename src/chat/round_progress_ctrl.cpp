#include "chat/round_progress_ctrl.h"

#include "controls/color_math.h"
#include "controls/system_colors.h"
#include "platform/text_encoding.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace {

constexpr COLORREF kFaceColor = 0xFFFFC6;
constexpr int kCornerSize = 7;

QRegion RoundedRegion(const QSize& size)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), kCornerSize / 2.0, kCornerSize / 2.0);
    return QRegion(path.toFillPolygon().toPolygon());
}

}  // namespace

CRoundProgressCtrl::CRoundProgressCtrl(QWidget* parent) : QWidget(parent)
{
    m_font.setFamily(GbkToQString("宋体"));
    m_font.setPixelSize(12);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int CRoundProgressCtrl::BarRight(int width, int pos, int min, int max)
{
    if (max <= min) return 0;
    const int percent = static_cast<int>((static_cast<double>(pos - min) / (max - min)) * 100);
    const int right = width - 1;
    return percent == 0 ? 0 : right * percent / 100;
}

void CRoundProgressCtrl::SetPos(int pos, const QString& text)
{
    if (pos < m_nMin || pos > m_nMax) return;
    m_nPos = pos;
    m_strText = text;
    update();
}

void CRoundProgressCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The shape follows the size here, once per resize: setting it while painting would ask for
    // another paint, and that one for another.
    setMask(RoundedRegion(size()));
}

void CRoundProgressCtrl::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    const QRect box = rect();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setPen(ToQColor(GetSysColor(COLOR_3DDKSHADOW)));
    dc.setBrush(ToQColor(kFaceColor));
    dc.drawRoundedRect(box.adjusted(0, 0, -1, -1), kCornerSize / 2.0, kCornerSize / 2.0);
    QRect bar = box.adjusted(1, 1, -1, -2);
    const int right = BarRight(box.width(), m_nPos, m_nMin, m_nMax);
    if (right != 0) {
        bar.setRight(right - 1);
        dc.fillRect(bar, ToQColor(m_crBar));
    }
    dc.setPen(ToQColor(m_crText));
    dc.setFont(m_font);
    dc.drawText(box, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextExpandTabs, m_strText);
}
