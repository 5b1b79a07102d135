/*
 * Admits connections through the ledger and keeps a stop function for each admitted one. One mutex
 * covers the ledger, the map and the counter, so other threads see an admission and its evictions
 * as one step.
 */
#include "net/held_connections.h"

SourceLedger::Item HeldConnections::Hold(DWORD address, SourceClass sourceClass, std::function<void()> stop)
{
    const std::lock_guard lock(m_mutex);
    // Counting up before use leaves 0 free to mean refused.
    const SourceLedger::Item item = ++m_last;
    const SourceLedger::Admission admission = m_ledger.Charge(item, address, sourceClass);
    for (const SourceLedger::Item evicted : admission.evicted) {
        const auto held = m_stops.find(evicted);
        if (held == m_stops.end()) continue;
        // A stop function that called Release here would lock the mutex already held.
        if (held->second) held->second();
        m_stops.erase(held);
    }
    if (!admission.admitted) return 0;
    m_stops.emplace(item, std::move(stop));
    return item;
}

void HeldConnections::Release(SourceLedger::Item item)
{
    const std::lock_guard lock(m_mutex);
    m_ledger.Release(item);
    m_stops.erase(item);
}

SourceDrops HeldConnections::TakeDrops()
{
    const std::lock_guard lock(m_mutex);
    return m_ledger.TakeDrops();
}

std::size_t HeldConnections::Held()
{
    const std::lock_guard lock(m_mutex);
    return m_ledger.Total();
}
