#include "net/source_ledger.h"

#include "net/buddy_identity.h"
#include "net/buddy_list.h"

#include <algorithm>

SourceClass ClassifySource(const HostId& source, const SourceMarks& marks)
{
    if (marks.markedByUser && marks.markedByUser(source)) return SourceClass::kMarked;
    const BuddyRecord* record = marks.hosts != nullptr ? marks.hosts->FindByAddress(&source) : nullptr;
    if (record == nullptr) return SourceClass::kStranger;
    if (marks.settings != nullptr && HasMemoEntry(*record, *marks.settings)) return SourceClass::kMarked;
    return record->announced ? SourceClass::kListed : SourceClass::kStranger;
}

std::size_t SourceLedger::HeldBy(DWORD address) const
{
    const auto at = m_addresses.find(address);
    return at != m_addresses.end() ? at->second.cost : 0;
}

bool SourceLedger::PlanRoom(DWORD address, SourceClass sourceClass, std::size_t cost,
                            std::vector<Item>& plan) const
{
    if (cost > m_bounds.perAddress || cost > m_bounds.inAll ||
        (sourceClass == SourceClass::kStranger && cost > m_bounds.strangers))
        return false;
    std::size_t atAddress = HeldBy(address), strangers = m_byClass[Index(SourceClass::kStranger)],
                total = m_total;
    const auto planned = [&](Item item) { return std::find(plan.begin(), plan.end(), item) != plan.end(); };
    const auto take = [&](Item item) {
        const Entry& entry = m_items.at(item);
        plan.push_back(item);
        total -= entry.cost;
        if (entry.sourceClass == SourceClass::kStranger) strangers -= entry.cost;
        if (entry.address == address) atAddress -= entry.cost;
    };

    // The address makes room from its own oldest items that are not worth more than the new one.
    if (const auto at = m_addresses.find(address); at != m_addresses.end())
        for (Item item : at->second.items) {
            if (atAddress + cost <= m_bounds.perAddress) break;
            if (m_items.at(item).sourceClass <= sourceClass) take(item);
        }
    if (atAddress + cost > m_bounds.perAddress) return false;

    if (sourceClass == SourceClass::kStranger)
        for (Item item : m_order[Index(SourceClass::kStranger)]) {
            if (strangers + cost <= m_bounds.strangers) break;
            if (!planned(item)) take(item);
        }

    // In all, the lowest class goes first, and none above the new item's.
    for (int level = 0; level <= Index(sourceClass) && total + cost > m_bounds.inAll; ++level)
        for (Item item : m_order[level]) {
            if (total + cost <= m_bounds.inAll) break;
            if (!planned(item)) take(item);
        }
    return total + cost <= m_bounds.inAll;
}

SourceLedger::Admission SourceLedger::Charge(Item item, DWORD address, SourceClass sourceClass,
                                             std::size_t cost)
{
    Admission admission;
    if (m_items.count(item) != 0) return admission;
    std::vector<Item> plan;
    if (!PlanRoom(address, sourceClass, cost, plan)) {
        Drop(address, 1);
        return admission;
    }
    for (Item evicted : plan) {
        const DWORD from = m_items.at(evicted).address;
        Release(evicted);
        Drop(from, 1);
    }
    admission.evicted = std::move(plan);
    admission.admitted = true;

    Entry& entry = m_items[item];
    entry.address = address;
    entry.sourceClass = sourceClass;
    entry.cost = cost;
    std::list<Item>& order = m_order[Index(sourceClass)];
    entry.inClass = order.insert(order.end(), item);
    Address& at = m_addresses[address];
    entry.atAddress = at.items.insert(at.items.end(), item);
    at.cost += cost;
    m_byClass[Index(sourceClass)] += cost;
    m_total += cost;
    return admission;
}

void SourceLedger::Touch(Item item)
{
    const auto found = m_items.find(item);
    if (found == m_items.end()) return;
    Entry& entry = found->second;
    std::list<Item>& order = m_order[Index(entry.sourceClass)];
    order.splice(order.end(), order, entry.inClass);
    std::list<Item>& atAddress = m_addresses[entry.address].items;
    atAddress.splice(atAddress.end(), atAddress, entry.atAddress);
}

void SourceLedger::Reclass(Item item, SourceClass sourceClass)
{
    const auto found = m_items.find(item);
    if (found == m_items.end() || found->second.sourceClass == sourceClass) return;
    Entry& entry = found->second;
    m_order[Index(entry.sourceClass)].erase(entry.inClass);
    m_byClass[Index(entry.sourceClass)] -= entry.cost;
    entry.sourceClass = sourceClass;
    std::list<Item>& order = m_order[Index(sourceClass)];
    entry.inClass = order.insert(order.end(), item);
    m_byClass[Index(sourceClass)] += entry.cost;
}

void SourceLedger::Release(Item item)
{
    const auto found = m_items.find(item);
    if (found == m_items.end()) return;
    const Entry& entry = found->second;
    m_order[Index(entry.sourceClass)].erase(entry.inClass);
    m_byClass[Index(entry.sourceClass)] -= entry.cost;
    m_total -= entry.cost;
    const auto at = m_addresses.find(entry.address);
    at->second.items.erase(entry.atAddress);
    at->second.cost -= entry.cost;
    if (at->second.items.empty()) m_addresses.erase(at);
    m_items.erase(found);
}

void SourceLedger::CountDropped(DWORD address, int items)
{
    if (items > 0) Drop(address, items);
}

void SourceLedger::Drop(DWORD address, int items)
{
    m_drops.items += items;
    if (m_droppedFrom.size() >= kSendersCounted || !m_droppedFrom.insert(address).second) return;
    ++m_drops.senders;
    if (m_drops.named.size() < SourceDrops::kNamed) m_drops.named.push_back(address);
}

SourceDrops SourceLedger::TakeDrops()
{
    SourceDrops drops = std::move(m_drops);
    m_drops = {};
    m_droppedFrom.clear();
    return drops;
}
