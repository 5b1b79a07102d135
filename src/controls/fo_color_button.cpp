/*
 * Paints a push button as two stacked colours inside a raised frame. The setters store the colours
 * and queue a repaint, and paintEvent reads them with the current system face colour, so a palette
 * change has to repaint too.
 */
#include "controls/fo_color_button.h"

#include "controls/color_math.h"
#include "controls/fo_sys_colors.h"
#include "controls/system_colors.h"

#include <QEvent>
#include <QPainter>

CFOColorButton::CFOColorButton(QWidget* parent) : QPushButton(parent) {}

void CFOColorButton::SetColors(COLORREF newColor, COLORREF startColor)
{
    m_crNew = newColor;
    m_crStart = startColor;
    update();
}

void CFOColorButton::SetColor(COLORREF color)
{
    m_crNew = color;
    update();
}

void CFOColorButton::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.fillRect(rect(), ToQColor(GetSysColor(COLOR_BTNFACE)));
    const QRect swatch = rect().adjusted(4, 4, -4, -4);
    // An odd height gives its spare row to the lower half: 15 rows from top 4 put the middle at
    // 11, with 7 rows above and 8 below.
    const int middle = swatch.top() + swatch.height() / 2;
    dc.fillRect(QRect(swatch.left(), swatch.top(), swatch.width(), middle - swatch.top()), ToQColor(m_crNew));
    dc.fillRect(QRect(swatch.left(), middle, swatch.width(), swatch.bottom() + 1 - middle), ToQColor(m_crStart));
    DrawFoFrame(dc, rect(), kFoFrameRaised);
}

void CFOColorButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) update();
    QPushButton::changeEvent(event);
}
