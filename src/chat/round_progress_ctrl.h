#pragma once
// The transfer progress label of the chat window's side panel: a framed rounded box filled from the
// left up to the position in light blue, with one line of text centred over it.
#include "platform/win_types.h"

#include <QFont>
#include <QWidget>
#include <QString>

class CRoundProgressCtrl : public QWidget {
public:
    explicit CRoundProgressCtrl(QWidget* parent = nullptr);

    // Takes the position and the text when pos lies within the range, else changes nothing.
    void SetPos(int pos, const QString& text);
    QString GetText() const { return m_strText; }
    int GetPos() const { return m_nPos; }

    // The owner sets the range directly.
    int m_nMin = 0;
    int m_nMax = 0;
    COLORREF m_crBar = 0xFFDF6B;
    COLORREF m_crText = 0x0000FF;

    // The right edge of the done part inside a box of that width, 0 when nothing is done.
    static int BarRight(int width, int pos, int min, int max);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_nPos = 0;
    QString m_strText;
    QFont m_font;
};
