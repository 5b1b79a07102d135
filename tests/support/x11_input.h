#pragma once
// Input through the X server as a user gives it, with xdotool: pointer moves, clicks (with Ctrl held
// when asked), typed text and keys, and steps run once a popup menu shows.
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <functional>

inline void Xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << arguments.join(' ').toStdString();
}

// Without --sync: a sync move to where the pointer already is waits for ever.
inline void MoveTo(QPoint screen)
{
    Xdotool({"mousemove", QString::number(screen.x()), QString::number(screen.y()), "sleep", "0.05"});
}

// A click at a screen point, with Ctrl held when asked; button 3 is the right one.
inline void ClickAt(QPoint screen, int button = 1, bool ctrl = false)
{
    MoveTo(screen);
    QStringList click;
    if (ctrl)
        click << "keydown"
              << "ctrl";
    click << "click" << QString::number(button);
    if (ctrl)
        click << "keyup"
              << "ctrl";
    Xdotool(click);
    PumpFor(std::chrono::milliseconds(150));
}

// Runs the steps once a popup menu shows (inside its loop).
inline void WhenMenuShows(std::function<void(QMenu&)> steps)
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, steps] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        steps(*menu);
        QTimer::singleShot(3000, menu, [menu] { menu->close(); });
    });
    poll->start();
}
