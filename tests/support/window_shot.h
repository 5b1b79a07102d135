#pragma once
// A window's picture on a real X server, taken once the window shows what the test expects.

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPoint>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

// The window's picture once every point shows its colour, or the last one after 5 s.
inline QImage ShotOnceShowing(QWidget& window, const std::vector<std::pair<QPoint, QColor>>& expected)
{
    QElapsedTimer clock;
    clock.start();
    QImage shot;
    while (clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        shot = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
        if (!shot.isNull() && std::all_of(expected.begin(), expected.end(), [&shot](const auto& point) {
                return shot.pixelColor(point.first) == point.second;
            }))
            break;
    }
    return shot;
}
