#pragma once
// What peers make the program hold (unread records, notices, windows, hosts, offers, plug-in sets) is
// charged to the source address in one of three classes. Each bounded store keeps one SourceLedger:
// what one address may hold, what all strangers together may hold, what all hosts the user did not
// mark may hold (the rest of the store is kept for marked hosts) and what everyone may hold.
//
// When a bound is reached, a newcomer takes room only from a lower class (its least recently heard
// items first), from its own older items, or from a source of its own class that holds more than its
// share and more than the newcomer would; a marked host's items go only for its own. Otherwise the
// newcomer is refused and the holder keeps its place, so a crowd of newcomers never costs those that
// came before it. In a store whose items wait for the user (SourceBounds::oldestGivesWay) a crowd of
// equals cannot shut a newcomer out: one that holds nothing in its class takes the class's item held
// longest among those that came once the class was half full; the first half stays with those that
// came before the crowd. What is evicted or refused is counted with its senders' addresses.
//
// The stores that keep one: the host list (net/engine/host_list_bounds.h), the datagrams waiting
// (net/engine/waiting_datagrams.h), the unread queue's records and message bytes (chat/unseen_chats.h), the
// chat windows popped up unasked (app/popped_chats.h) and those made hidden for the network
// (app/hidden_chats.h), the notices hosts made (mainwnd/buddy_panel_dlg.h), the room invitations
// (groups/pending_invitations.h), the pictures under way and their bytes (media/picture_receiver.h), the
// received pictures' folder and the head photos (media/held_files.h), the
// plug-ins' untaken sets (plugins/untaken_data_bounds.h), the plug-in data connections
// (plugins/data_listen_socket.cpp through net/held_connections.h), the file receives
// (transfer/receive_slots.h), the connections fetching offered files (transfer/file_server.h), the offers
// made for share downloads (transfer/file_share_manager.h) and the share requests waiting to be walked
// (net/engine/share_walks.h).
//
// A store classifies the source once per arrival (CMsgEngine::ClassOfSource, or ClassifySource with
// the engine's marks), charges the new item, lets go of what the admission names (or of the new item
// when it is refused), and releases an item that leaves for any other reason.
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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
    // Kept for marked hosts: listed hosts and strangers together hold at most inAll - forMarked.
    std::size_t forMarked = inAll / 4;
    // The store's items wait for the user to look (unread messages, invitations, notices, pictures
    // under way): when every source of a class holds its share, the class's item held longest among
    // those that came once it was half full gives way to a newcomer that holds none.
    bool oldestGivesWay = false;
    // A source's own items never give way to its newer ones of the same class: a burst from one address
    // keeps what came first and is refused past the bound, so that a burst forged at a host's address
    // cannot push out what the host itself sent before it.
    bool firstStay = false;
};

// What a ledger let go since it was last asked: items evicted or refused, and from how many addresses.
struct SourceDrops {
    static constexpr std::size_t kNamed = 8;
    static constexpr std::size_t kSendersCounted = 4096;
    int items = 0;
    std::vector<DWORD> from;  // distinct addresses (up to kSendersCounted), in the order they lost something
    std::unordered_set<DWORD> counted;  // the same, to be found at once
    bool Empty() const { return items == 0; }
    int Senders() const { return static_cast<int>(from.size()); }
    // The first kNamed senders, the ones a notice names.
    std::size_t NamedCount() const { return std::min(from.size(), kNamed); }
    void Count(DWORD address, int dropped);
    // A later tally joins this one, as if counted here (what the user has not seen yet gathers).
    void Add(const SourceDrops& later);
};

class SourceLedger {
public:
    using Item = std::uint64_t;  // the store's own key of what it holds
    static constexpr std::size_t kSendersCounted = SourceDrops::kSendersCounted;

    explicit SourceLedger(SourceBounds bounds) : m_bounds(bounds) {}

    struct Admission {
        bool admitted = false;
        std::vector<Item> evicted;  // the store lets these go; the ledger has already released them
    };
    // Charges a new item from address (network order) in that class, evicting what the rules allow
    // to make room; nothing is evicted when the item is refused. An item already held is refused.
    Admission Charge(Item item, DWORD address, SourceClass sourceClass, std::size_t cost = 1);
    // The item was heard from again: it becomes the last of its class and address to go.
    void Touch(Item item);
    // The source of a held item changed class (a sender the user marked, a host that announced).
    void Reclass(Item item, SourceClass sourceClass);
    // The item left the store (taken by the user, or gone for a reason of the store's own).
    void Release(Item item);
    // A store that drops by a rule of its own (a sender's messages beyond its share) reports it here.
    void CountDropped(DWORD address, int items = 1);
    // A store whose sources can rise in class unseen (the user marks a listed host) tells the ledger
    // an item's class as it is now; the ledger asks before it evicts that item.
    void SetClassCheck(std::function<SourceClass(Item)> check) { m_classCheck = std::move(check); }

    bool Holds(Item item) const { return m_items.count(item) != 0; }
    std::size_t Total() const { return m_total; }
    std::size_t HeldBy(DWORD address) const;
    std::size_t HeldBy(DWORD address, SourceClass sourceClass) const;
    std::size_t HeldByClass(SourceClass sourceClass) const { return m_byClass[Index(sourceClass)]; }
    // The addresses holding something in a class.
    std::size_t SourcesOf(SourceClass sourceClass) const { return m_holders[Index(sourceClass)].size(); }
    // What a source of that class may hold before a newcomer of its class may take from it.
    std::size_t ShareOf(SourceClass sourceClass, std::size_t sources) const;
    const SourceBounds& Bounds() const { return m_bounds; }
    // Items and sources looked at so far: what a charge costs, for the tests that keep it flat.
    std::uint64_t Work() const { return m_work; }

    // What was dropped since the last call; the tally starts afresh.
    SourceDrops TakeDrops();

private:
    struct Entry {
        DWORD address = 0;
        SourceClass sourceClass = SourceClass::kStranger;
        std::size_t cost = 0;
        std::list<Item>::iterator inClass;
        std::list<Item>::iterator atHolder;
        // Came while its class held less than half its room: it never gives way to a crowd of equals.
        bool settled = false;
        std::list<Item>::iterator inLater;  // in m_later, when not settled
    };
    // What one address holds in one class, least recently heard first.
    struct Holder {
        std::list<Item> items;
        std::size_t cost = 0;
    };
    class Plan;
    static int Index(SourceClass sourceClass) { return static_cast<int>(sourceClass); }
    std::size_t RoomOf(SourceClass sourceClass) const;
    bool PlanRoom(DWORD address, SourceClass sourceClass, std::size_t cost, Plan& plan);
    // The first item of the list the plan does not take yet, taken; an item found of another class
    // has left the list, which the caller walks again.
    enum class Walk { kTook, kNone, kReclassed };
    Walk TakeFirstOf(const std::list<Item>& items, Plan& plan);
    bool TakeLowerClass(SourceClass below, Plan& plan);
    bool TakeFairly(DWORD address, SourceClass sourceClass, std::size_t cost, Plan& plan);
    bool TakeOldest(DWORD address, SourceClass sourceClass, Plan& plan);
    bool TakeHeldLongest(SourceClass sourceClass, Plan& plan);
    bool StillOfClass(Item item);
    void Hold(Item item, Entry& entry);
    void Unhold(const Entry& entry);
    void Drop(DWORD address, int items);

    SourceBounds m_bounds;
    std::unordered_map<Item, Entry> m_items;
    std::list<Item> m_order[kSourceClasses];  // each class least recently heard first
    std::list<Item> m_later[kSourceClasses];  // the items not settled, in the same order
    std::size_t m_settled[kSourceClasses] = {};
    std::size_t m_byClass[kSourceClasses] = {};
    std::unordered_map<DWORD, Holder> m_holders[kSourceClasses];
    // Each class's sources by what they hold, so the largest is found at once.
    std::set<std::pair<std::size_t, DWORD>> m_bySize[kSourceClasses];
    std::unordered_map<DWORD, std::size_t> m_byAddress;
    std::size_t m_total = 0;
    std::function<SourceClass(Item)> m_classCheck;
    std::uint64_t m_work = 0;
    std::uint64_t m_reclassed = 0;  // items found of another class as room was sought

    SourceDrops m_drops;
};
