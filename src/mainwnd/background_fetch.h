#pragma once
// One worker thread for the fetches from the web that belong to a window: a fetch asked for while one
// runs follows it on the same thread (a later ask replaces one that waits), and destroying the owner
// cancels the fetch under way and waits for the thread, so it never outlives what it reports to.
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class CBackgroundFetch {
public:
    using Work = std::function<void(const std::atomic<bool>& cancel)>;

    CBackgroundFetch() = default;
    ~CBackgroundFetch();
    CBackgroundFetch(const CBackgroundFetch&) = delete;
    CBackgroundFetch& operator=(const CBackgroundFetch&) = delete;

    void Start(Work work);

private:
    void RunQueued(Work work);

    std::atomic<bool> m_cancel{false};
    std::mutex m_lock;
    bool m_running = false;
    Work m_waiting;
    std::thread m_thread;
};
