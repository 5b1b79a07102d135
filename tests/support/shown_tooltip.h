#pragma once
// The tooltip a widget shows for a pointer resting at a point, and whether its text is drawn in a
// colour (the tip's own pixels, as the user sees them).
#include <QApplication>
#include <QColor>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>
#include <QWidget>

// Rests the pointer at `at` (widget coordinates) and returns the text of the tip that shows, if any.
inline QString RestPointerAt(QWidget& widget, const QPoint& at)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

inline bool ShownTipDrawsIn(const QColor& colour)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->inherits("QTipLabel") || !widget->isVisible()) continue;
        const QImage shot = widget->grab().toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) == colour) return true;
    }
    return false;
}
