/*
 * Sends both calls through Now(), directly or by a single-shot timer.
 */
#include "mainwnd/paced_save.h"

#include "platform/clock.h"

#include <utility>

PacedSave::PacedSave(int intervalMs, std::function<void()> save) : m_save(std::move(save)), m_intervalMs(intervalMs)
{
    m_due.setSingleShot(true);
    QObject::connect(&m_due, &QTimer::timeout, [this] { Now(); });
}

void PacedSave::Now()
{
    m_due.stop();
    m_saved = true;
    m_savedAt = GetTickCount();
    m_save();
}

void PacedSave::Soon()
{
    // The running timer will write this change too; restarting it would postpone the write.
    if (m_due.isActive()) return;
    // Unsigned subtraction stays right when the tick count wraps.
    const DWORD since = GetTickCount() - m_savedAt;
    if (!m_saved || since >= static_cast<DWORD>(m_intervalMs)) return Now();
    m_due.start(m_intervalMs - static_cast<int>(since));
}
