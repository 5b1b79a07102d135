#include "transfer/receive_slots.h"

#include <chrono>

namespace {

// Receives at once: a few descriptors each stay far below the descriptors a process may hold.
constexpr int kRunningReceives = 32;
// How often a waiting receive looks whether it was stopped.
constexpr auto kStopCheck = std::chrono::milliseconds(200);

}  // namespace

bool ReceiveSlots::Acquire(const std::atomic<bool>& keepGoing)
{
    std::unique_lock lock(m_mutex);
    while (m_free == 0) {
        if (!keepGoing) return false;
        m_freed.wait_for(lock, kStopCheck);
    }
    --m_free;
    return true;
}

void ReceiveSlots::Release()
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_free;
    }
    m_freed.notify_one();
}

ReceiveSlots& SharedReceiveSlots()
{
    static ReceiveSlots slots(kRunningReceives);
    return slots;
}
