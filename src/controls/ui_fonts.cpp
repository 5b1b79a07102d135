/*
 * Builds the controls' fonts by pixel height and shrinks a font until a text fits its box.
 */
#include "controls/ui_fonts.h"

#include "platform/text_encoding.h"

#include <QFontMetrics>

QFont UiFont(int pixelHeight, int weight)
{
    QFont font(GbkToQString("宋体"));
    font.setPixelSize(pixelHeight);
    SetFontWeight(font, weight);
    return font;
}

QFont FittedFont(QFont font, const QRect& box, const QString& text, int smallestPixels)
{
    // From 14 with a smallest size of 10, this measures 14, 13, 12 and 11; 10 is then used
    // unmeasured. A font sized in points reports -1 and goes straight to the smallest size.
    for (int pixels = font.pixelSize(); pixels > smallestPixels; --pixels) {
        font.setPixelSize(pixels);
        const QRect needed = QFontMetrics(font).boundingRect(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        if (needed.height() <= box.height()) return font;
    }
    font.setPixelSize(smallestPixels);
    return font;
}

QFont StockFont(int index)
{
    switch (index) {
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case SYSTEM_FIXED_FONT: {
            QFont font = UiFont(12);
            // The hint guides Qt's choice of a substitute when the named face is not installed.
            font.setStyleHint(QFont::Monospace);
            font.setFixedPitch(true);
            return font;
        }
        default:
            return UiFont(12);
    }
}

int FontWeightOf(const QFont& font)
{
    return static_cast<int>(font.weight());
}

void SetFontWeight(QFont& font, int weight)
{
    // Qt 6 weights use the same scale (400 normal, 700 bold), so a cast is enough.
    font.setWeight(static_cast<QFont::Weight>(weight));
}
