#pragma once
// The fonts the controls draw with: the UI face "宋体" (fontconfig maps it to the installed CJK font)
// and the stock fonts under their usual indices.
#include <QFont>
#include <QRect>
#include <QString>

constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

// "宋体" at a pixel height; weight FW_NORMAL or FW_BOLD.
QFont UiFont(int pixelHeight, int weight = FW_NORMAL);

// The font at its size, or smaller down to smallestPixels, at which the text wrapped at the box's width
// fits its height (the smallest when none fits).
QFont FittedFont(QFont font, const QRect& box, const QString& text, int smallestPixels);

// The stock font of an index (the GUI font, 12 px, for indices it does not know).
QFont StockFont(int index);

// Windows weights (100..900) <-> Qt's.
int FontWeightOf(const QFont& font);
void SetFontWeight(QFont& font, int weight);
