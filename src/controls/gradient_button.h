#pragma once
// The push button of the program's own dialogs: a vertical two-colour face in the skin colours, a
// 1-pixel frame, and a lighter face while the mouse is over it or it is pressed.
#include "controls/mouse_over_tracker.h"
#include "platform/win_types.h"

#include <QPushButton>

class CGradientButton : public QPushButton {
public:
    explicit CGradientButton(QWidget* parent = nullptr);
    explicit CGradientButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ApplySkinColours();

    CMouseOverTracker m_tracker;
    COLORREF m_crTop = 0xFFE8E8;
    COLORREF m_crBottom = 0xFFD3D3;
    COLORREF m_crHoverBottom = 0xFFFFFF;
    COLORREF m_crFrame = 0xE99494;
    COLORREF m_crText = 0x933E1E;
};
