/*
 * Turns a stored transparency percentage into an alpha, and an alpha into Qt's opacity.
 */
#include "desktop/window_opacity.h"

#include <QWidget>

void SetWindowOpacity(QWidget* window, int alpha)
{
    if (window == nullptr) return;
    if (alpha < 0 || alpha > 255) alpha = 255;
    window->setWindowOpacity(alpha / 255.0);
}

int OpacityPercentToAlpha(int percent)
{
    // Integer division rounds down: 30 gives 255 - 76 = 179.
    return 255 - percent * 255 / 100;
}

void ApplyOpacityPercent(QWidget* window, int percent)
{
    if (percent != 0) SetWindowOpacity(window, OpacityPercentToAlpha(percent));
}
