/*
 * Runs queued work on one thread; m_lock guards m_running and m_waiting, through which Start and
 * the worker agree who takes the next work.
 */
#include "mainwnd/background_fetch.h"

CBackgroundFetch::~CBackgroundFetch()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Emptied first, so the loop ends once the current work returns.
        m_waiting = nullptr;
    }
    m_cancel = true;
    if (m_thread.joinable()) m_thread.join();
}

void CBackgroundFetch::Start(Work work)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_running) {
        m_waiting = std::move(work);
        return;
    }
    m_running = true;
    // The last thread has handed over its result and is ending or gone.
    if (m_thread.joinable()) m_thread.join();
    m_thread = std::thread([this, work = std::move(work)]() mutable { RunQueued(std::move(work)); });
}

void CBackgroundFetch::RunQueued(Work work)
{
    while (work) {
        work(m_cancel);
        std::lock_guard<std::mutex> hold(m_lock);
        work = std::move(m_waiting);
        m_waiting = nullptr;
        // Cleared under the lock that found nothing waiting, so no Start falls in between.
        if (!work) m_running = false;
    }
}
