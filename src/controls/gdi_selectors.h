#pragma once
// Scoped selections on a painter: each sets a pen, brush or font and puts back exactly what it
// replaced when it goes out of scope. Text is drawn with the pen, so a text colour is the pen's colour.
#include "platform/win_types.h"

#include <QBrush>
#include <QFont>
#include <QPen>

class QPainter;

constexpr COLORREF HOLLOW_BRUSH_COLOR = 0xFFFFFFFF;  // a brush of this colour paints nothing
constexpr COLORREF KEEP_TEXT_COLOR = 0xFF000000;     // a stock font selected without a text colour

// A solid 1-pixel pen.
class CPenSelector {
public:
    CPenSelector(QPainter& dc, COLORREF colour);
    ~CPenSelector();
    CPenSelector(const CPenSelector&) = delete;
    CPenSelector& operator=(const CPenSelector&) = delete;
    void SetColor(COLORREF colour);

private:
    QPainter& m_dc;
    QPen m_previous;
};

// A solid brush, or no brush for HOLLOW_BRUSH_COLOR.
class CBrushSelector {
public:
    CBrushSelector(QPainter& dc, COLORREF colour);
    ~CBrushSelector();
    CBrushSelector(const CBrushSelector&) = delete;
    CBrushSelector& operator=(const CBrushSelector&) = delete;
    void SetColor(COLORREF colour);

private:
    QPainter& m_dc;
    QBrush m_previous;
};

// A stock font (ui_fonts.h) and, unless KEEP_TEXT_COLOR, a text colour.
class CStockFontSelector {
public:
    CStockFontSelector(QPainter& dc, int stockIndex, COLORREF textColour = KEEP_TEXT_COLOR);
    ~CStockFontSelector();
    CStockFontSelector(const CStockFontSelector&) = delete;
    CStockFontSelector& operator=(const CStockFontSelector&) = delete;

private:
    QPainter& m_dc;
    QFont m_previousFont;
    QPen m_previousPen;
    bool m_textColourChanged = false;
};

// The current font made bold or normal; selects nothing when it already has that weight.
class CBoldFontSelector {
public:
    CBoldFontSelector(QPainter& dc, bool bold);
    ~CBoldFontSelector();
    CBoldFontSelector(const CBoldFontSelector&) = delete;
    CBoldFontSelector& operator=(const CBoldFontSelector&) = delete;

private:
    QPainter& m_dc;
    QFont m_previous;
    bool m_replaced = false;
};
