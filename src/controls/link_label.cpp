/*
 * Sizes and paints a text label that acts as a link and follows the pointer over it.
 * PreSubclassWindow belongs after the owner has set text, style and address, because it fills in a
 * missing text or address and then applies font, size and tooltip. Painting picks the colour from
 * the hover and visited flags, and a left click ends in the derived class's OnClicked.
 */
#include "controls/link_label.h"

#include "controls/color_math.h"
#include "platform/text_encoding.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

LinkLabel::LinkLabel(QWidget* parent, COLORREF link, COLORREF visited, COLORREF hover, BOOL underline,
                     BOOL autoSize)
    : QLabel(parent), m_crLink(link), m_crVisited(visited), m_crHover(hover), m_bUnderline(underline),
      m_bAutoSize(autoSize)
{
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::PreSubclassWindow()
{
    if (m_strURL.empty()) m_strURL = QStringToGbk(text());
    if (text().isEmpty()) setText(GbkToQString(m_strURL));
    // The font comes before PositionWindow, which measures the text with it.
    ApplyFont();
    PositionWindow();
    ShowTip();
}

void LinkLabel::SetURL(const std::string& url)
{
    m_strURL = url;
    PositionWindow();
    ShowTip();
}

void LinkLabel::ApplyFont()
{
    QFont underlined = font();
    underlined.setUnderline(m_bUnderline != FALSE);
    setFont(underlined);
    update();
}

void LinkLabel::ShowTip()
{
    setToolTip(GbkToQString(TipText()));
}

std::string LinkLabel::TipText() const
{
    return m_strURL;
}

void LinkLabel::PositionWindow()
{
    if (!m_bAutoSize) return;
    const QFontMetrics metrics(font());
    const QSize text(metrics.horizontalAdvance(this->text()), metrics.height());
    QRect r = geometry();
    if (m_dwStyle & SS_CENTERIMAGE) {
        // Centres the text height on the old middle: a label at top 10 with height 30 has its
        // centre at 24, so a text 16 high moves the top to 16.
        r.setTop(r.center().y() - text.height() / 2);
    }
    r.setHeight(text.height());
    if (m_dwStyle & SS_CENTER) {
        // setLeft keeps the right edge and so changes the width, which is why setWidth has to
        // follow.
        r.setLeft(r.center().x() - text.width() / 2);
        r.setWidth(text.width());
    } else if (m_dwStyle & SS_RIGHT) {
        // QRect::right() is the last pixel inside, hence the + 1: with right() at 99 and a text 40
        // wide, left becomes 60.
        r.setLeft(r.right() + 1 - text.width());
    } else {
        r.setWidth(text.width());
    }
    setGeometry(r);
}

COLORREF LinkLabel::TextColor() const
{
    if (m_bHover) return m_crHover;
    return m_bVisited ? m_crVisited : m_crLink;
}

void LinkLabel::paintEvent(QPaintEvent*)
{
    // Runs first so that a derived class can change the colours before TextColor reads them.
    RefreshColors();
    QPainter dc(this);
    if (m_bOpaque) dc.fillRect(rect(), Qt::white);
    dc.setFont(font());
    // A link without an address to open is greyed.
    dc.setPen(isEnabled() ? ToQColor(TextColor())
                          : palette().color(QPalette::Disabled, QPalette::WindowText));
    Qt::Alignment align = (m_dwStyle & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    if (m_dwStyle & SS_CENTER) {
        align |= Qt::AlignHCenter;
    } else if (m_dwStyle & SS_RIGHT) {
        align |= Qt::AlignRight;
    } else {
        align |= Qt::AlignLeft;
    }
    dc.drawText(rect(), align | Qt::TextSingleLine, text());
}

void LinkLabel::SetHover(BOOL hover)
{
    if (m_bHover == hover) return;
    m_bHover = hover;
    repaint();
}

void LinkLabel::enterEvent(QEnterEvent*)
{
    SetHover(TRUE);
}

void LinkLabel::leaveEvent(QEvent*)
{
    SetHover(FALSE);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing the button outside the label cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // Cleared without a repaint, so OnClicked has to cause one; the hover colour returns with the
    // next enterEvent.
    m_bHover = FALSE;
    OnClicked();
}
