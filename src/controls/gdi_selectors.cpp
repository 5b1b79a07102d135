/*
 * Each selector saves the painter's current pen, brush or font in its constructor and sets it
 * again in its destructor. The painter is held by reference and must outlive the selector. Nested
 * selectors restore correctly because C++ destroys locals in reverse order.
 */
#include "controls/gdi_selectors.h"

#include "controls/color_math.h"
#include "controls/ui_fonts.h"

#include <QPainter>

CPenSelector::CPenSelector(QPainter& dc, COLORREF colour) : m_dc(dc), m_previous(dc.pen())
{
    SetColor(colour);
}

CPenSelector::~CPenSelector()
{
    m_dc.setPen(m_previous);
}

void CPenSelector::SetColor(COLORREF colour)
{
    m_dc.setPen(QPen(ToQColor(colour), 1, Qt::SolidLine));
}

CBrushSelector::CBrushSelector(QPainter& dc, COLORREF colour) : m_dc(dc), m_previous(dc.brush())
{
    SetColor(colour);
}

CBrushSelector::~CBrushSelector()
{
    m_dc.setBrush(m_previous);
}

void CBrushSelector::SetColor(COLORREF colour)
{
    m_dc.setBrush(colour == HOLLOW_BRUSH_COLOR ? QBrush(Qt::NoBrush) : QBrush(ToQColor(colour)));
}

CStockFontSelector::CStockFontSelector(QPainter& dc, int stockIndex, COLORREF textColour)
    : m_dc(dc), m_previousFont(dc.font()), m_previousPen(dc.pen())
{
    dc.setFont(StockFont(stockIndex & 0xFF));
    if (textColour != KEEP_TEXT_COLOR) {
        m_textColourChanged = true;
        // Changing a copy of the current pen keeps its width and style; only the colour differs.
        QPen pen = dc.pen();
        pen.setColor(ToQColor(textColour));
        dc.setPen(pen);
    }
}

CStockFontSelector::~CStockFontSelector()
{
    m_dc.setFont(m_previousFont);
    // The pen goes back only if this selector changed it, so a pen set meanwhile by other code
    // survives.
    if (m_textColourChanged) m_dc.setPen(m_previousPen);
}

CBoldFontSelector::CBoldFontSelector(QPainter& dc, bool bold) : m_dc(dc), m_previous(dc.font())
{
    const bool isBold = FontWeightOf(m_previous) == FW_BOLD;
    // Any weight other than FW_BOLD counts as not bold, so asking for normal leaves such a font as
    // it is.
    if (bold == isBold) return;
    QFont font = m_previous;
    SetFontWeight(font, bold ? FW_BOLD : FW_NORMAL);
    dc.setFont(font);
    m_replaced = true;
}

CBoldFontSelector::~CBoldFontSelector()
{
    if (m_replaced) m_dc.setFont(m_previous);
}
