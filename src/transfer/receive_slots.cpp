#include "transfer/receive_slots.h"

#include <chrono>

namespace {

// Receives at once: a few descriptors each stay far below the descriptors a process may hold.
constexpr int kRunningReceives = 32;
constexpr int kRunningReceivesPerSender = 4;
// How often a waiting receive looks whether it was stopped.
constexpr auto kStopCheck = std::chrono::milliseconds(200);

}  // namespace

bool ReceiveSlots::Acquire(DWORD sender, const std::atomic<bool>& keepGoing)
{
    std::unique_lock lock(m_mutex);
    while (m_free == 0 || m_running[sender] >= m_perSender) {
        if (!keepGoing) {
            if (m_running[sender] == 0) m_running.erase(sender);
            return false;
        }
        m_freed.wait_for(lock, kStopCheck);
    }
    --m_free;
    ++m_running[sender];
    return true;
}

void ReceiveSlots::Release(DWORD sender)
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_free;
        if (--m_running[sender] == 0) m_running.erase(sender);
    }
    m_freed.notify_all();
}

ReceiveSlots& SharedReceiveSlots()
{
    static ReceiveSlots slots(kRunningReceives, kRunningReceivesPerSender);
    return slots;
}
