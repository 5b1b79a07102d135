#pragma once
// The about box's credits panel: the credit lines roll up over a tiled background picture, headings
// bold and coloured by kind, picture lines as pictures.
#include "mainwnd/credits_roll.h"
#include "platform/win_types.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

// A text line of the credits as it rolls in, `width` wide and as high as its kind's ticks: the font is
// the largest that leaves every glyph whole (with its shadow) inside those rows, since rows beyond them
// would never be shown.
QImage CreditLineImage(const CreditLine& line, int width, COLORREF colour);

class CCreditsStatic : public QWidget {
public:
    static constexpr int kColorCount = 5;  // background, big, middle and small headings, normal lines

    explicit CCreditsStatic(QWidget* parent = nullptr);

    void SetCredits(const char* text, char separator);
    void SetSpeed(int index, int intervalMs);
    void SetColor(int index, COLORREF color);
    void SetTransparent(BOOL transparent);
    // FALSE when the picture cannot be loaded; the panel then has no background picture.
    BOOL SetBackgroundBitmap(UINT id);
    // FALSE when there are no lines.
    BOOL StartScrolling();

    BOOL IsScrolling() const { return m_timer.isActive(); }
    const CreditsRoll& Roll() const { return m_roll; }
    int TimerInterval() const { return m_timer.interval(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnTick();
    void DrawBottomRow();
    QImage PictureOfLine(const std::string& name) const;

    CreditsRoll m_roll;
    COLORREF m_colors[kColorCount] = {0x000000, 0x0000FF, 0x00FFFF, 0xFFFF00, 0xFF0000};
    BOOL m_bTransparent = FALSE;
    QImage m_background;
    QImage m_work;
    QImage m_picture;  // the picture line scrolling in
    QImage m_textLine;  // the text line scrolling in
    QTimer m_timer;
};
