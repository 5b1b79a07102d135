/*
 * Charges the items of a bounded store to the address and class of their sender, and picks which
 * held items give way to a newcomer. Charge has PlanRoom collect the items to evict in a Plan
 * while they are still held, and only then releases them and holds the new one, so a refusal
 * evicts nothing. Hold and Unhold keep the sums, the size ranking and the ordered lists in step,
 * and must mirror each other. The Admission tells the caller what was evicted; drop counts gather
 * until TakeDrops.
 */
#include "net/source_ledger.h"

#include "net/buddy_identity.h"
#include "net/buddy_list.h"

#include <algorithm>
#include <map>

// The user's mark is asked first, so a marked host needs no record. A memo entry then marks even a
// host that has not announced itself; without one, an unannounced record counts as a stranger.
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
    const auto at = m_byAddress.find(address);
    return at != m_byAddress.end() ? at->second : 0;
}

std::size_t SourceLedger::HeldBy(DWORD address, SourceClass sourceClass) const
{
    const auto& holders = m_holders[Index(sourceClass)];
    const auto at = holders.find(address);
    return at != holders.end() ? at->second.cost : 0;
}

std::size_t SourceLedger::RoomOf(SourceClass sourceClass) const
{
    // The min keeps the unsigned subtraction from wrapping when forMarked exceeds inAll. With
    // inAll 100 and forMarked 30, unmarked hosts get 70, and a strangers bound of 80 is cut to 70
    // as well.
    const std::size_t unmarked = m_bounds.inAll - std::min(m_bounds.forMarked, m_bounds.inAll);
    switch (sourceClass) {
        case SourceClass::kMarked:
            return m_bounds.inAll;
        case SourceClass::kListed:
            return unmarked;
        case SourceClass::kStranger:
            break;
    }
    return std::min(m_bounds.strangers, unmarked);
}

std::size_t SourceLedger::ShareOf(SourceClass sourceClass, std::size_t sources) const
{
    // Rounded down: a room of 70 among 3 sources is 23 each. The max avoids a division by zero.
    return RoomOf(sourceClass) / std::max<std::size_t>(sources, 1);
}

// Room being made for one newcomer: what it would take, and what each class and source would hold
// then. Nothing is let go until the whole room is found.
class SourceLedger::Plan {
public:
    std::vector<Item> items;
    std::unordered_set<Item> planned;
    std::map<std::pair<int, DWORD>, std::size_t> takenFrom;  // by class and address
    std::unordered_map<DWORD, std::size_t> takenAt;
    std::size_t takenClass[kSourceClasses] = {};
    std::size_t takenTotal = 0;

    // The ledger's own sums still include these items until Charge releases them, so planning code
    // subtracts the amounts counted here.
    void Take(Item item, const Entry& entry)
    {
        items.push_back(item);
        planned.insert(item);
        takenFrom[{Index(entry.sourceClass), entry.address}] += entry.cost;
        takenAt[entry.address] += entry.cost;
        takenClass[Index(entry.sourceClass)] += entry.cost;
        takenTotal += entry.cost;
    }
    std::size_t From(SourceClass sourceClass, DWORD address) const
    {
        const auto taken = takenFrom.find({Index(sourceClass), address});
        return taken != takenFrom.end() ? taken->second : 0;
    }
    std::size_t At(DWORD address) const
    {
        const auto taken = takenAt.find(address);
        return taken != takenAt.end() ? taken->second : 0;
    }
};

// False means that the item has just moved to another class's lists: the caller's place in the
// list it was walking is gone, and it has to start over.
bool SourceLedger::StillOfClass(Item item)
{
    if (!m_classCheck) return true;
    const SourceClass now = m_classCheck(item);
    if (now == m_items.at(item).sourceClass) return true;
    Reclass(item, now);
    ++m_reclassed;
    return false;
}

bool SourceLedger::TakeOldest(DWORD address, SourceClass sourceClass, Plan& plan)
{
    for (;;) {
        // An item found to be of another class has left this holder, which may be gone: look again.
        const auto holder = m_holders[Index(sourceClass)].find(address);
        if (holder == m_holders[Index(sourceClass)].end()) return false;
        const Walk walk = TakeFirstOf(holder->second.items, plan);
        if (walk != Walk::kReclassed) return walk == Walk::kTook;
    }
}

SourceLedger::Walk SourceLedger::TakeFirstOf(const std::list<Item>& items, Plan& plan)
{
    for (const Item item : items) {
        ++m_work;
        // Skipped before the class check, so a planned item cannot change class after the plan has
        // counted it under the old one.
        if (plan.planned.count(item) != 0) continue;
        if (!StillOfClass(item)) return Walk::kReclassed;
        plan.Take(item, m_items.at(item));
        return Walk::kTook;
    }
    return Walk::kNone;
}

bool SourceLedger::TakeLowerClass(SourceClass below, Plan& plan)
{
    for (int level = 0; level < Index(below); ++level)
        switch (TakeFirstOf(m_order[level], plan)) {
            case Walk::kTook:
                return true;
            case Walk::kReclassed:
                // The item may have joined a class already walked: again.
                return TakeLowerClass(below, plan);
            case Walk::kNone:
                break;
        }
    return false;
}

bool SourceLedger::TakeFairly(DWORD address, SourceClass sourceClass, std::size_t cost, Plan& plan)
{
    // What a marked host holds is the user's word: only its own newer items replace it.
    if (sourceClass == SourceClass::kMarked) return !m_bounds.firstStay && TakeOldest(address, sourceClass, plan);

    // The source holding most once the plan is done; only sources the plan touched hold less than
    // the set says, so the walk stops at the first that cannot beat the best found.
    DWORD largest = 0;
    std::size_t most = 0;
    const auto& bySize = m_bySize[Index(sourceClass)];
    for (auto at = bySize.rbegin(); at != bySize.rend() && at->first > most; ++at) {
        ++m_work;
        const std::size_t holds = at->first - plan.From(sourceClass, at->second);
        if (holds > most) {
            most = holds;
            largest = at->second;
        }
    }
    const std::size_t own = HeldBy(address, sourceClass) - plan.From(sourceClass, address);
    const bool holdsAlready = m_holders[Index(sourceClass)].count(address) != 0;
    // A newcomer with nothing held yet counts as one more source: a room of 60 with two holders
    // gives a share of 20, not 30.
    const std::size_t share = ShareOf(sourceClass, SourcesOf(sourceClass) + (holdsAlready ? 0 : 1));
    // The largest holder gives way only if it is above the share and holds more than the
    // newcomer's source would after admission; otherwise equal sources could keep displacing each
    // other. With a share of 20, a holder of 40 loses its oldest to a source with 0 and a cost of
    // 1.
    if (most > 0 && largest != address && most > share && most > own + cost)
        return TakeOldest(largest, sourceClass, plan);
    // Otherwise a source with items left replaces its own oldest, unless the first are to stay;
    // one with none can only displace an unsettled item, where the bounds allow it.
    if (own > 0) return !m_bounds.firstStay && TakeOldest(address, sourceClass, plan);
    return m_bounds.oldestGivesWay && TakeHeldLongest(sourceClass, plan);
}

bool SourceLedger::TakeHeldLongest(SourceClass sourceClass, Plan& plan)
{
    for (;;) {
        // Settled items are not in m_later, so they are out of reach here however old they are.
        const Walk walk = TakeFirstOf(m_later[Index(sourceClass)], plan);
        if (walk != Walk::kReclassed) return walk == Walk::kTook;
    }
}

bool SourceLedger::PlanRoom(DWORD address, SourceClass sourceClass, std::size_t cost, Plan& plan)
{
    if (cost > m_bounds.perAddress || cost > RoomOf(sourceClass)) return false;

    // The address makes room from its own oldest items that are not worth more than the new one (in a
    // store where the first stay, only from those worth less).
    const int ownTop = Index(sourceClass) - (m_bounds.firstStay ? 1 : 0);
    // With a bound of 10 and 9 held, a cost of 3 takes items until at most 7 remain. A stranger in
    // a store where the first stay has ownTop -1, so the inner loop finds nothing and it is
    // refused.
    while (HeldBy(address) - plan.At(address) + cost > m_bounds.perAddress) {
        bool took = false;
        for (int level = 0; level <= ownTop && !took; ++level)
            took = TakeOldest(address, static_cast<SourceClass>(level), plan);
        if (!took) return false;
    }

    // The strangers' pool, what unmarked hosts may hold, and the store in all: each counts the
    // classes up to its top one.
    struct Limit {
        SourceClass top;
        std::size_t bound;
    };
    const Limit limits[] = {{SourceClass::kStranger, RoomOf(SourceClass::kStranger)},
                            {SourceClass::kListed, RoomOf(SourceClass::kListed)},
                            {SourceClass::kMarked, m_bounds.inAll}};
    for (const Limit& limit : limits) {
        // A limit over classes below the newcomer's does not count it: a marked one is held to the
        // store's total alone, a stranger to all three.
        if (limit.top < sourceClass) continue;
        const auto held = [&] {
            std::size_t sum = 0;
            for (int level = 0; level <= Index(limit.top); ++level)
                sum += m_byClass[level] - plan.takenClass[level];
            return sum;
        };
        while (held() + cost > limit.bound) {
            // Items found to be of a higher class meanwhile may have made the room by themselves.
            const std::uint64_t reclassed = m_reclassed;
            // Neither helper takes from a class above the newcomer's, so a stranger cannot push
            // out a listed host's item. A changed m_reclassed means the sums have moved, so the
            // limit is tested again before giving up.
            if (!TakeLowerClass(sourceClass, plan) && !TakeFairly(address, sourceClass, cost, plan) &&
                m_reclassed == reclassed)
                return false;
        }
    }
    return true;
}

SourceLedger::Admission SourceLedger::Charge(Item item, DWORD address, SourceClass sourceClass,
                                             std::size_t cost)
{
    Admission admission;
    if (m_items.count(item) != 0) return admission;
    Plan plan;
    if (!PlanRoom(address, sourceClass, cost, plan)) {
        Drop(address, 1);
        return admission;
    }
    for (Item evicted : plan.items) {
        // Read first, because Release erases the entry it comes from.
        const DWORD from = m_items.at(evicted).address;
        Release(evicted);
        Drop(from, 1);
    }
    admission.evicted = std::move(plan.items);
    admission.admitted = true;

    Entry& entry = m_items[item];
    entry.address = address;
    entry.sourceClass = sourceClass;
    entry.cost = cost;
    // Decided once, after the evictions, and kept through Reclass. With a room of 100, items
    // settle while the settled sum stays at 50 or below: at 48 a cost of 2 settles, a cost of 3
    // goes to m_later.
    entry.settled = m_settled[Index(sourceClass)] + cost <= RoomOf(sourceClass) / 2;
    Hold(item, entry);
    return admission;
}

void SourceLedger::Hold(Item item, Entry& entry)
{
    const int level = Index(entry.sourceClass);
    std::list<Item>& order = m_order[level];
    entry.inClass = order.insert(order.end(), item);
    if (entry.settled)
        m_settled[level] += entry.cost;
    else
        entry.inLater = m_later[level].insert(m_later[level].end(), item);
    Holder& holder = m_holders[level][entry.address];
    // The set is ordered by cost, so a holder is taken out under its old cost and put back under
    // the new one; a fresh holder is not in it yet.
    if (holder.cost > 0) m_bySize[level].erase({holder.cost, entry.address});
    entry.atHolder = holder.items.insert(holder.items.end(), item);
    holder.cost += entry.cost;
    m_bySize[level].insert({holder.cost, entry.address});
    m_byAddress[entry.address] += entry.cost;
    m_byClass[level] += entry.cost;
    m_total += entry.cost;
}

void SourceLedger::Unhold(const Entry& entry)
{
    const int level = Index(entry.sourceClass);
    m_order[level].erase(entry.inClass);
    if (entry.settled)
        m_settled[level] -= entry.cost;
    else
        m_later[level].erase(entry.inLater);
    const auto holder = m_holders[level].find(entry.address);
    m_bySize[level].erase({holder->second.cost, entry.address});
    holder->second.items.erase(entry.atHolder);
    holder->second.cost -= entry.cost;
    if (holder->second.items.empty())
        m_holders[level].erase(holder);
    else
        m_bySize[level].insert({holder->second.cost, entry.address});
    const auto at = m_byAddress.find(entry.address);
    at->second -= entry.cost;
    if (at->second == 0) m_byAddress.erase(at);
    m_byClass[level] -= entry.cost;
    m_total -= entry.cost;
}

void SourceLedger::Touch(Item item)
{
    const auto found = m_items.find(item);
    if (found == m_items.end()) return;
    Entry& entry = found->second;
    std::list<Item>& order = m_order[Index(entry.sourceClass)];
    // splice moves the node without invalidating iterators, so the positions kept in the entry
    // stay good. The item becomes the last of its lists to give way.
    order.splice(order.end(), order, entry.inClass);
    if (!entry.settled) {
        std::list<Item>& later = m_later[Index(entry.sourceClass)];
        later.splice(later.end(), later, entry.inLater);
    }
    std::list<Item>& items = m_holders[Index(entry.sourceClass)].at(entry.address).items;
    items.splice(items.end(), items, entry.atHolder);
}

void SourceLedger::Reclass(Item item, SourceClass sourceClass)
{
    const auto found = m_items.find(item);
    if (found == m_items.end() || found->second.sourceClass == sourceClass) return;
    Entry& entry = found->second;
    // Has to come before the class changes, or the entry would be taken from the wrong lists. Hold
    // then puts the item at the newest end of the new class.
    Unhold(entry);
    entry.sourceClass = sourceClass;
    Hold(item, entry);
}

void SourceLedger::Release(Item item)
{
    const auto found = m_items.find(item);
    if (found == m_items.end()) return;
    Unhold(found->second);
    m_items.erase(found);
}

void SourceLedger::CountDropped(DWORD address, int items)
{
    if (items > 0) Drop(address, items);
}

void SourceLedger::Drop(DWORD address, int items)
{
    m_drops.Count(address, items);
}

SourceDrops SourceLedger::TakeDrops()
{
    SourceDrops drops = std::move(m_drops);
    m_drops = {};
    return drops;
}

void SourceDrops::Count(DWORD address, int dropped)
{
    // Counted before the sender limit, so the total includes drops of senders that are not
    // recorded.
    items += dropped;
    // Few senders lose something in normal use; a flood is counted up to its bound.
    if (from.size() >= kSendersCounted || !counted.insert(address).second) return;
    from.push_back(address);
}

void SourceDrops::Add(const SourceDrops& later)
{
    const int laterItems = later.items;
    for (const DWORD address : later.from)
        Count(address, 0);
    // Count with 0 merged only the senders; later keeps no number per sender, so its total is
    // added once.
    items += laterItems;
}
