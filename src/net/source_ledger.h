#pragma once
// What peers make the program hold (unread records, notices, windows, hosts, offers, plug-in sets) is
// charged to the source address in one of three classes. Each bounded store keeps one SourceLedger:
// what one address may hold, what all strangers together may hold and what everyone may hold. Room
// is made by evicting the least recently heard item of the lowest class first, and a class never
// evicts a higher one, so a flood of strangers never costs a buddy its message, offer or invitation.
// What is evicted or refused is counted with its senders' addresses, so that the user can be told.
//
// A store classifies the source once per arrival (CMsgEngine::ClassOfSource, or ClassifySource with
// the engine's marks), charges the new item, lets go of what the admission names (or of the new item
// when it is refused), and releases an item that leaves for any other reason.
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CBuddyList;
class CSettings;

// Ordered: a higher class is worth more.
enum class SourceClass : std::uint8_t {
    kStranger = 0,  // neither of the others
    kListed = 1,    // announced itself and sits in the host list at that address and port
    kMarked = 2,    // the user marked it: a memo name or group, a group room, a conversation the user opened
};
inline constexpr int kSourceClasses = 3;

// What tells a source's class: the engine's host list and settings, and the marks only windows know.
struct SourceMarks {
    const CBuddyList* hosts = nullptr;
    const CSettings* settings = nullptr;              // memo names and memo groups
    std::function<bool(const HostId&)> markedByUser;  // group rooms, conversations the user opened
};

// The one classification every bound uses.
SourceClass ClassifySource(const HostId& source, const SourceMarks& marks);

// The bounds of one store, in the store's unit of cost (items, or bytes).
struct SourceBounds {
    std::size_t perAddress = 0;  // what one address may hold, whatever its class and port
    std::size_t strangers = 0;   // what all strangers together may hold
    std::size_t inAll = 0;       // what everyone may hold
};

// What a ledger let go since it was last asked: items evicted or refused, and from how many addresses.
struct SourceDrops {
    static constexpr std::size_t kNamed = 8;
    int items = 0;
    int senders = 0;           // distinct addresses (counted up to kSendersCounted)
    std::vector<DWORD> named;  // the first kNamed of them, in the order they lost something
    bool Empty() const { return items == 0; }
};

class SourceLedger {
public:
    using Item = std::uint64_t;  // the store's own key of what it holds
    static constexpr std::size_t kSendersCounted = 4096;

    explicit SourceLedger(SourceBounds bounds) : m_bounds(bounds) {}

    struct Admission {
        bool admitted = false;
        std::vector<Item> evicted;  // the store lets these go; the ledger has already released them
    };
    // Charges a new item from address (network order) in that class, evicting what the rules allow
    // to make room; nothing is evicted when the item is refused. An item already held is refused.
    Admission Charge(Item item, DWORD address, SourceClass sourceClass, std::size_t cost = 1);
    // The item was heard from again: it becomes the last of its class to go.
    void Touch(Item item);
    // The source of a held item changed class (a sender the user marked, a host that announced).
    void Reclass(Item item, SourceClass sourceClass);
    // The item left the store (taken by the user, or gone for a reason of the store's own).
    void Release(Item item);
    // A store that drops by a rule of its own (a sender's messages beyond its share) reports it here.
    void CountDropped(DWORD address, int items = 1);

    bool Holds(Item item) const { return m_items.count(item) != 0; }
    std::size_t Total() const { return m_total; }
    std::size_t HeldBy(DWORD address) const;
    std::size_t HeldByClass(SourceClass sourceClass) const { return m_byClass[Index(sourceClass)]; }
    const SourceBounds& Bounds() const { return m_bounds; }

    // What was dropped since the last call; the tally starts afresh.
    SourceDrops TakeDrops();

private:
    struct Entry {
        DWORD address = 0;
        SourceClass sourceClass = SourceClass::kStranger;
        std::size_t cost = 0;
        std::list<Item>::iterator inClass;
        std::list<Item>::iterator atAddress;
    };
    struct Address {
        std::list<Item> items;  // least recently heard first
        std::size_t cost = 0;
    };
    static int Index(SourceClass sourceClass) { return static_cast<int>(sourceClass); }
    bool PlanRoom(DWORD address, SourceClass sourceClass, std::size_t cost, std::vector<Item>& plan) const;
    void Drop(DWORD address, int items);

    SourceBounds m_bounds;
    std::unordered_map<Item, Entry> m_items;
    std::list<Item> m_order[kSourceClasses];  // each class least recently heard first
    std::size_t m_byClass[kSourceClasses] = {};
    std::unordered_map<DWORD, Address> m_addresses;
    std::size_t m_total = 0;

    SourceDrops m_drops;
    std::unordered_set<DWORD> m_droppedFrom;
};
