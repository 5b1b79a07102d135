#pragma once
// One worker thread for a fetch from the web that belongs to a window: destroying the owner cancels
// the fetch under way and waits for the thread, so it never outlives what it reports to.
#include <atomic>
#include <functional>
#include <thread>

class CBackgroundFetch {
public:
    CBackgroundFetch() = default;
    ~CBackgroundFetch();
    CBackgroundFetch(const CBackgroundFetch&) = delete;
    CBackgroundFetch& operator=(const CBackgroundFetch&) = delete;

    // Runs work on a new thread with the cancel flag; false (and nothing runs) while one runs already.
    bool Start(std::function<void(const std::atomic<bool>& cancel)> work);

private:
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};
