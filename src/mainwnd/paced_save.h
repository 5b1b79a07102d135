#pragma once
// A store that the network's arrivals change, written at most once an interval: a change within the
// interval after a write is written at its end, so a flood of changes costs one write an interval.
// The user's own changes are written at once.
#include "platform/win_types.h"

#include <QTimer>

#include <functional>

class PacedSave {
public:
    PacedSave(int intervalMs, std::function<void()> save);

    // Writes now, and what waited with it.
    void Now();
    // Writes now when the interval since the last write has passed, else once it has.
    void Soon();

private:
    std::function<void()> m_save;
    QTimer m_due;
    int m_intervalMs;
    bool m_saved = false;
    DWORD m_savedAt = 0;  // GetTickCount of the last write
};
