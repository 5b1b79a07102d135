#pragma once
// The two-part swatch of the more-colours dialog: the new colour above the starting one, in a raised
// double border. It looks the same focused, pressed or idle.
#include "platform/win_types.h"

#include <QPushButton>

class CFOColorButton : public QPushButton {
public:
    explicit CFOColorButton(QWidget* parent = nullptr);

    void SetColors(COLORREF newColor, COLORREF startColor);
    // The new colour; repaints.
    void SetColor(COLORREF color);
    COLORREF NewColor() const { return m_crNew; }
    COLORREF StartColor() const { return m_crStart; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    COLORREF m_crStart = 0;
    COLORREF m_crNew = 0xFFFFFF;
};
