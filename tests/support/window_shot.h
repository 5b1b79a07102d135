#pragma once
// A window's picture on a real X server, taken once the window shows what the test expects.
#include "support/pump_events.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPoint>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

// The window's picture once every point shows its colour, or the last one when they never do.
inline QImage ShotOnceShowing(QWidget& window, const std::vector<std::pair<QPoint, QColor>>& expected)
{
    QImage shot;
    PumpUntil([&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
        return !shot.isNull() && std::all_of(expected.begin(), expected.end(), [&shot](const auto& point) {
            return shot.pixelColor(point.first) == point.second;
        });
    });
    return shot;
}
