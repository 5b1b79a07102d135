#include "transfer/receive_slots.h"

#include <chrono>

namespace {

// How often a waiting receive looks whether it was stopped.
constexpr auto kStopCheck = std::chrono::milliseconds(200);

}  // namespace

SourceLedger::Item ReceiveSlots::Acquire(DWORD sender, SourceClass sourceClass, const std::atomic<bool>& keepGoing,
                                         std::function<void()> stop, const std::function<void()>& waiting)
{
    std::unique_lock lock(m_mutex);
    bool told = false;
    for (;;) {
        // A waiting receive asks again only after a slot was given back, so that it does not push out
        // a running one at every look.
        const std::uint64_t releases = m_releases;
        const SourceLedger::Item slot = ++m_lastSlot;
        const SourceLedger::Admission admission = m_ledger.Charge(slot, sender, sourceClass);
        for (const SourceLedger::Item evicted : admission.evicted) {
            const auto held = m_stops.find(evicted);
            if (held == m_stops.end()) continue;
            held->second();
            m_stops.erase(held);
        }
        if (admission.admitted) {
            m_stops.emplace(slot, std::move(stop));
            return slot;
        }
        m_ledger.TakeDrops();  // a receive that waits is said in its chat, not counted as lost
        if (!told && waiting) waiting();
        told = true;
        while (m_releases == releases) {
            if (!keepGoing) return 0;
            m_freed.wait_for(lock, kStopCheck);
        }
    }
}

void ReceiveSlots::Release(SourceLedger::Item slot)
{
    {
        const std::lock_guard lock(m_mutex);
        m_ledger.Release(slot);
        m_stops.erase(slot);
        ++m_releases;
    }
    m_freed.notify_all();
}

void ReceiveSlots::Touch(SourceLedger::Item slot)
{
    const std::lock_guard lock(m_mutex);
    m_ledger.Touch(slot);
}

ReceiveSlots& SharedReceiveSlots()
{
    // A few descriptors for each receive stay far below the descriptors a process may hold.
    static ReceiveSlots slots(kReceiveSlotBounds);
    return slots;
}
