#pragma once
// Runs the Qt events of the calling thread while a test waits for posted messages, timers or sockets.
#include "support/patience.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <thread>

// Handles the Qt events of this thread until done() holds; false when it does not within the time.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kPatience)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void PumpFor(std::chrono::milliseconds time)
{
    PumpUntil([] { return false; }, time);
}
