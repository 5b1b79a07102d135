#include "transfer/receive_slots.h"

#include "platform/clock.h"

#include <chrono>

namespace {

// How often a waiting receive looks whether it was stopped, or whether a slow slot may yield to it.
constexpr auto kStopCheck = std::chrono::milliseconds(200);

}  // namespace

SourceLedger::Item ReceiveSlots::Acquire(DWORD sender, SourceClass sourceClass, const std::atomic<bool>& keepGoing,
                                         std::function<void(SlotLoss)> stop, const std::function<void()>& waiting)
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
            const auto held = m_holders.find(evicted);
            if (held == m_holders.end()) continue;
            if (held->second.stop) held->second.stop(SlotLoss::kPushedOut);
            m_holders.erase(held);
        }
        if (admission.admitted) {
            m_holders.emplace(slot, Holder{std::move(stop), sender, sourceClass, GetTickCount(), 0, false});
            return slot;
        }
        m_ledger.TakeDrops();  // a receive that waits is said in its chat, not counted as lost
        if (!told && waiting) waiting();
        told = true;
        while (m_releases == releases) {
            if (!keepGoing) return 0;
            AskToYield(sender, sourceClass);
            m_freed.wait_for(lock, kStopCheck);
        }
    }
}

void ReceiveSlots::AskToYield(DWORD sender, SourceClass sourceClass)
{
    if (m_yielding != 0 && m_holders.contains(m_yielding)) return;
    m_yielding = 0;
    std::size_t ownSlots = 0;
    for (const auto& [slot, holder] : m_holders)
        if (holder.sender == sender) ++ownSlots;
    // Only a slot whose going lets the waiting receive in: its own address's while that holds its
    // share, else one of its class or a lower one (a stranger's for a stranger: they share their part).
    const bool ownOnly = ownSlots >= m_bounds.perAddress;
    auto chosen = m_holders.end();
    for (auto it = m_holders.begin(); it != m_holders.end(); ++it) {
        const Holder& holder = it->second;
        if (!holder.belowFair || holder.sourceClass > sourceClass || (ownOnly && holder.sender != sender)) continue;
        // The lowest class goes first.
        if (chosen == m_holders.end() || holder.sourceClass < chosen->second.sourceClass) chosen = it;
    }
    if (chosen == m_holders.end()) return;
    m_yielding = chosen->first;
    if (chosen->second.stop) chosen->second.stop(SlotLoss::kYielded);
}

void ReceiveSlots::Release(SourceLedger::Item slot)
{
    {
        const std::lock_guard lock(m_mutex);
        m_ledger.Release(slot);
        m_holders.erase(slot);
        ++m_releases;
    }
    m_freed.notify_all();
}

void ReceiveSlots::Touch(SourceLedger::Item slot, std::uint64_t arrived)
{
    const std::lock_guard lock(m_mutex);
    m_ledger.Touch(slot);
    const auto held = m_holders.find(slot);
    if (held == m_holders.end()) return;
    Holder& holder = held->second;
    const DWORD now = GetTickCount();
    if (now - holder.periodStart < m_fair.periodMs) return;
    holder.belowFair = arrived - holder.bytesAtPeriodStart < m_fair.bytes;
    holder.periodStart = now;
    holder.bytesAtPeriodStart = arrived;
}

ReceiveSlots& SharedReceiveSlots()
{
    // A few descriptors for each receive stay far below the descriptors a process may hold.
    static ReceiveSlots slots(kReceiveSlotBounds);
    return slots;
}
