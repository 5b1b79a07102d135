#pragma once
// The drawing of the XP menu look, installed as the style of the popups and menu bars it serves.
#include "platform/win_types.h"

#include <QPixmap>
#include <QProxyStyle>

class XpMenuStyle : public QProxyStyle {
public:
    static constexpr int SHADOW = 4;  // the soft shadow at the right and bottom of a popup

    // The one instance; it lives as long as the application.
    static XpMenuStyle* Instance();

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

    // Darkens the pixels of a band to (93 - 5k) % of their value, k growing toward the outer edge; the
    // pixels come from `background` (placed at `origin`), or are `fallback` where it has none.
    static void DrawSoftShadow(QPainter& dc, const QRect& band, bool vertical, const QPixmap& background,
                               QPoint origin, COLORREF fallback);
};
