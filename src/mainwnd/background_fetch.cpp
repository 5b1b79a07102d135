#include "mainwnd/background_fetch.h"

CBackgroundFetch::~CBackgroundFetch()
{
    m_cancel = true;
    if (m_thread.joinable()) m_thread.join();
}

bool CBackgroundFetch::Start(std::function<void(const std::atomic<bool>& cancel)> work)
{
    if (m_running.exchange(true)) return false;
    if (m_thread.joinable()) m_thread.join();
    m_thread = std::thread([this, work = std::move(work)] {
        work(m_cancel);
        m_running = false;
    });
    return true;
}
