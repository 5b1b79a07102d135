/*
 * Checks how a ledger shares bounded room among sender addresses, and how a sender gets its class.
 * The ledger tests charge items one after another to an address and a class, compare each
 * Admission with the expected one, and then look at the remaining counts and the drop tally. The
 * order of the charges matters, because age and the number of items an address holds decide what
 * gives way. The last test stands apart: it joins a host list, settings and a predicate in a
 * SourceMarks and compares what ClassifySource answers for pairs of address and port.
 */
#include "net/source_ledger.h"

#include "common/settings.h"
#include "net/buddy_list.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <vector>

namespace {

// The classes rank upwards in this order. In the tests below a higher class can push out a lower
// one, but a lower one is refused rather than given a higher one's place.
constexpr SourceClass kStranger = SourceClass::kStranger;
constexpr SourceClass kListed = SourceClass::kListed;
constexpr SourceClass kMarked = SourceClass::kMarked;

// Items are numbered address * 1000 + n, so that a test reads where each came from.
SourceLedger::Item ItemOf(DWORD address, int n)
{
    // Items of different addresses stay distinct as long as n is below 1000: ItemOf(7, 1) is 7001
    // and ItemOf(1099, 5) is 1099005.
    return address * 1000 + n;
}

// One step of a case: the item offered, followed by the answer the ledger must give to it.
struct Charge {
    DWORD address;
    int n;
    SourceClass sourceClass;
    bool admitted;
    // Compared as a whole, so an extra or missing eviction fails. It is empty for each refused
    // charge, since a refusal must cost nobody an item.
    std::vector<SourceLedger::Item> evicted;
};

// Between equals, an address gives way only if it holds more than the newcomer would hold with the
// new item. With room for 4 in all and addresses 1 and 2 holding three and one, item 3001 pushes
// out 1001, because three is more than one. Item 3002 would bring address 3 to two, which address
// 1 no longer exceeds, so address 3 loses its own 3001.
TEST(SourceLedger, MakesRoomFromALowerClassOrALargerHolderAndElseRefuses)
{
    struct Case {
        const char* what;
        // Positional values are the room per address, for strangers, in all, and the part kept for
        // marked hosts. With {5, 10, 4, 2} listed hosts get only 4 - 2 = 2 places, so a third is
        // refused while marked hosts still get in.
        SourceBounds bounds;
        // The charges build on one another, so moving or removing one changes the later
        // expectations. In the case where the oldest gives way, 1001 to 4001 fill the ledger; 5001
        // takes the place of 3001, the oldest of the later half, and 6001 then that of 4001, while
        // 1001 and 2001 stay.
        std::vector<Charge> charges;
    } const cases[] = {
        {"an address makes room from its own oldest",
         {2, 10, 10},
         {{1, 1, kStranger, true, {}}, {1, 2, kStranger, true, {}}, {1, 3, kStranger, true, {ItemOf(1, 1)}}}},
        {"a full strangers' pool refuses a newcomer while none holds more than it would",
         {5, 2, 10},
         {{1, 1, kStranger, true, {}},
          {2, 1, kStranger, true, {}},
          {3, 1, kStranger, false, {}},
          {4, 1, kListed, true, {}}}},
        {"a stranger holding more than its share gives way to a newcomer",
         {5, 2, 10},
         {{1, 1, kStranger, true, {}}, {1, 2, kStranger, true, {}}, {2, 1, kStranger, true, {ItemOf(1, 1)}}}},
        {"in all, a stranger goes before an older listed host, which then stays",
         {5, 10, 3, 0},
         {{1, 1, kListed, true, {}},
          {2, 1, kStranger, true, {}},
          {3, 1, kListed, true, {}},
          {4, 1, kListed, true, {ItemOf(2, 1)}},
          {5, 1, kListed, false, {}}}},
        {"the listed address holding most gives way, then the newcomer's own oldest",
         {5, 10, 4, 0},
         {{1, 1, kListed, true, {}},
          {1, 2, kListed, true, {}},
          {1, 3, kListed, true, {}},
          {2, 1, kListed, true, {}},
          {3, 1, kListed, true, {ItemOf(1, 1)}},
          {3, 2, kListed, true, {ItemOf(3, 1)}}}},
        {"a stranger evicts no listed host and is refused",
         {5, 10, 2},
         {{1, 1, kListed, true, {}}, {2, 1, kMarked, true, {}}, {3, 1, kStranger, false, {}}}},
        {"a marked host takes no other marked host's place, nor a listed one",
         {5, 10, 2},
         {{1, 1, kMarked, true, {}},
          {2, 1, kMarked, true, {}},
          {3, 1, kListed, false, {}},
          {4, 1, kMarked, false, {}},
          {1, 2, kMarked, true, {ItemOf(1, 1)}}}},
        {"a part is kept for marked hosts",
         {5, 10, 4, 2},
         {{1, 1, kListed, true, {}},
          {2, 1, kListed, true, {}},
          {3, 1, kListed, false, {}},
          {4, 1, kMarked, true, {}},
          {5, 1, kMarked, true, {}},
          {6, 1, kMarked, true, {ItemOf(1, 1)}}}},
        {"where the oldest gives way, a crowd of equals takes turns in the later half and keeps no newcomer out",
         {.perAddress = 5, .strangers = 10, .inAll = 4, .forMarked = 0, .oldestGivesWay = true},
         {{1, 1, kListed, true, {}},
          {2, 1, kListed, true, {}},
          {3, 1, kListed, true, {}},
          {4, 1, kListed, true, {}},
          {5, 1, kListed, true, {ItemOf(3, 1)}},
          {6, 1, kListed, true, {ItemOf(4, 1)}},
          {5, 2, kListed, true, {ItemOf(5, 1)}},
          {7, 1, kStranger, false, {}}}},
        {"where the first stay, an address keeps its own and its burst is refused; a worse item there gives way",
         {.perAddress = 2, .strangers = 10, .inAll = 10, .forMarked = 0, .firstStay = true},
         {{1, 1, kMarked, true, {}},
          {1, 2, kMarked, true, {}},
          {1, 3, kMarked, false, {}},
          {2, 1, kStranger, true, {}},
          {2, 2, kListed, true, {}},
          {2, 3, kListed, true, {ItemOf(2, 1)}},
          {2, 4, kListed, false, {}}}},
        {"where the first stay, a full store refuses a marked host's newer item",
         {.perAddress = 5, .strangers = 10, .inAll = 2, .firstStay = true},
         {{1, 1, kMarked, true, {}}, {1, 2, kMarked, true, {}}, {1, 3, kMarked, false, {}}}},
        {"an address holding only better items refuses a worse one",
         {1, 10, 10},
         {{1, 1, kMarked, true, {}}, {1, 2, kStranger, false, {}}}},
        {"the address's room counts in the pool too",
         {1, 1, 10},
         {{1, 1, kStranger, true, {}},
          {1, 2, kStranger, true, {ItemOf(1, 1)}},
          {2, 1, kStranger, false, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new ledger for each case keeps items and drops of one case out of the next.
        SourceLedger ledger(c.bounds);
        int refused = 0, evicted = 0;
        for (const Charge& charge : c.charges) {
            const SourceLedger::Admission admission =
                ledger.Charge(ItemOf(charge.address, charge.n), charge.address, charge.sourceClass);
            EXPECT_EQ(admission.admitted, charge.admitted) << "item " << ItemOf(charge.address, charge.n);
            EXPECT_EQ(admission.evicted, charge.evicted) << "item " << ItemOf(charge.address, charge.n);
            for (SourceLedger::Item gone : admission.evicted)
                EXPECT_FALSE(ledger.Holds(gone));
            // The drop tally covers both newcomers turned away and items pushed out later. The
            // crowd of equals gives one refusal and three evictions, so its tally must be 4.
            refused += admission.admitted ? 0 : 1;
            evicted += static_cast<int>(admission.evicted.size());
        }
        // These charges leave out the cost and count as one each, so the bounds can be read as
        // numbers of items.
        EXPECT_LE(ledger.Total(), c.bounds.inAll);
        EXPECT_LE(ledger.HeldByClass(kStranger), c.bounds.strangers);
        EXPECT_EQ(ledger.TakeDrops().items, refused + evicted);
    }
}

// Only the strangers' bound of 16 is ever reached by the pool; the 40 in all is not, as 16
// strangers and two buddies make 18. Addresses 100 to 103 first fill the pool with four items
// each, and later addresses take from them until nobody holds more than one.
TEST(SourceLedger, AFloodOfStrangersOnManyAddressesLeavesTheBuddiesWhole)
{
    SourceLedger ledger({4, 16, 40});
    ledger.Charge(ItemOf(7, 1), 7, kListed);
    ledger.Charge(ItemOf(8, 1), 8, kMarked);
    for (DWORD address = 100; address < 1100; ++address)
        for (int n = 0; n < 6; ++n)
            ledger.Charge(ItemOf(address, n), address, kStranger);
    EXPECT_TRUE(ledger.Holds(ItemOf(7, 1)));
    EXPECT_TRUE(ledger.Holds(ItemOf(8, 1)));
    EXPECT_EQ(ledger.HeldByClass(kStranger), 16u);
    EXPECT_EQ(ledger.Total(), 18u);
    // The pool ends shared, one item each; the later strangers are refused.
    EXPECT_EQ(ledger.SourcesOf(kStranger), 16u);
    EXPECT_FALSE(ledger.Holds(ItemOf(1099, 5)));
    const SourceDrops drops = ledger.TakeDrops();
    // 1000 addresses send 6 items each, and whatever is not among the 16 still held was either
    // refused or evicted, which makes 5984.
    EXPECT_EQ(drops.items, 6000 - 16);
    // Every address loses something, since it offers 6 items and may hold 4 at most. The count of
    // senders goes on past the limit on how many are named.
    EXPECT_EQ(drops.Senders(), 1000);
    EXPECT_EQ(drops.NamedCount(), SourceDrops::kNamed);
    // Senders are named in the order of their first drop. Address 100 comes first, as its fifth
    // item already pushes out its own oldest.
    EXPECT_EQ(std::vector<DWORD>(drops.from.begin(), drops.from.begin() + 4),
              (std::vector<DWORD>{100, 101, 102, 103}));
    // Taking the drops also resets them, so the same loss is not reported twice.
    EXPECT_TRUE(ledger.TakeDrops().Empty());
}

TEST(SourceLedger, TouchReclassAndReleaseKeepTheCountsRight)
{
    SourceLedger ledger({3, 2, 4});
    ledger.Charge(1, 10, kStranger);
    ledger.Charge(2, 10, kStranger);
    ledger.Touch(1);  // 2 is now the oldest of address 10, which holds more than its share
    EXPECT_EQ(ledger.Charge(3, 12, kStranger).evicted, std::vector<SourceLedger::Item>{2});

    ledger.Reclass(1, kListed);  // the sender announced itself: it leaves the strangers' pool
    // Only item 3 is left in the pool of two, so item 4 fits without an eviction.
    EXPECT_EQ(ledger.HeldByClass(kStranger), 1u);
    EXPECT_TRUE(ledger.Charge(4, 13, kStranger).evicted.empty());
    EXPECT_FALSE(ledger.Charge(4, 13, kStranger).admitted);  // an item is held once

    ledger.Release(1);
    // Releasing an item that is no longer held must change nothing; a second subtraction would
    // spoil the total, which is 2 for items 3 and 4.
    ledger.Release(1);
    EXPECT_EQ(ledger.Total(), 2u);
    EXPECT_EQ(ledger.HeldBy(10), 0u);
    EXPECT_EQ(ledger.HeldByClass(kListed), 0u);

    // Costs: an item larger than a bound is refused whole and evicts nothing.
    SourceLedger bytes({100, 50, 150});
    EXPECT_TRUE(bytes.Charge(1, 10, kStranger, 40).admitted);
    // A cost of 60 could never fit the strangers' 50, so pushing out item 1 would be a loss
    // without any gain.
    EXPECT_FALSE(bytes.Charge(2, 11, kStranger, 60).admitted);
    EXPECT_TRUE(bytes.Holds(1));
    // 40 + 30 = 70 exceeds the strangers' 50, and address 10 with 40 holds more than the
    // newcomer's 30, so item 1 goes.
    EXPECT_EQ(bytes.Charge(3, 11, kStranger, 30).evicted, std::vector<SourceLedger::Item>{1});
    // Adds drops that never passed through Charge. The tally becomes one refused, one evicted and
    // these five, 7 in all.
    bytes.CountDropped(12, 5);
    const SourceDrops drops = bytes.TakeDrops();
    EXPECT_EQ(drops.items, 7);
    EXPECT_EQ(drops.from, (std::vector<DWORD>{11, 10, 12}));

    // A class found risen before an eviction is kept: the user marked that host meanwhile.
    SourceLedger hosts({2, 10, 10, 0});
    hosts.Charge(1, 10, kListed);
    hosts.Charge(2, 10, kListed);
    // Set after both items were charged as listed, so the ledger learns of the new class only when
    // it looks for room. Item 1 is the oldest but now ranks higher, and item 2 goes instead.
    hosts.SetClassCheck([](SourceLedger::Item item) { return item == 1 ? kMarked : kListed; });
    EXPECT_EQ(hosts.Charge(3, 10, kListed).evicted, std::vector<SourceLedger::Item>{2});
    EXPECT_EQ(hosts.HeldByClass(kMarked), 1u);
    EXPECT_EQ(hosts.Charge(4, 10, kListed).evicted, std::vector<SourceLedger::Item>{3});
    EXPECT_TRUE(hosts.Holds(1));
}

TEST(ClassifySource, MarkedByTheUserListedWhenAnnouncedElseAStranger)
{
    CBuddyList hosts;
    hosts.EnableIndex(kAddressIndex);
    // The test owns these records; the list is given only the pointer.
    const auto add = [&](DWORD address, DWORD port, const char* identity, BOOL announced) {
        auto* record = new BuddyRecord;
        record->address = address;
        record->port = port;
        std::strcpy(record->identity, identity);
        record->announced = announced;
        hosts.Add(record);
        return record;
    };
    // MEMO and GROUPED are each listed at two addresses, of which the settings name just one, so a
    // match on the identity alone would mark addresses 6 and 7 wrongly.
    std::vector<BuddyRecord*> records = {add(1, 2425, "AA", TRUE),     add(2, 2425, "BB", FALSE),
                                         add(3, 2425, "MEMO", FALSE),  add(4, 2425, "GROUPED", TRUE),
                                         add(6, 2425, "MEMO", TRUE),   add(7, 2425, "GROUPED", FALSE),
                                         add(8, 2425, "UNBOUND", TRUE)};
    CSettings settings;
    settings.memoNickNames["MEMO"] = "远方";
    settings.memoGroupNames["GROUPED"] = "同事";
    settings.memoNickNames["UNBOUND"] = "旧的";  // stored before memo entries kept their address
    settings.memoAddresses = {{"MEMO", "3.0.0.0"}, {"GROUPED", "4.0.0.0"}};  // addresses 3 and 4
    // The records' ports are the raw number 2425, which the settings keep as the port in host order.
    const std::string port = std::to_string(ntohs(2425));
    settings.memoPorts = {{"MEMO", port}, {"GROUPED", port}};
    // Address 9 has no record and no memo entry, so its mark can come from this predicate alone.
    SourceMarks marks{&hosts, &settings, [](const HostId& host) { return host.address == 9; }};

    struct Case {
        DWORD address, port;
        SourceClass expected;
    } const cases[] = {
        {1, 2425, kListed},
        {1, 2426, kStranger},  // another port of a listed host is a sender of its own
        {2, 2425, kStranger},  // a record that only a message made
        {3, 2425, kMarked},
        {4, 2425, kMarked},
        {9, 1, kMarked},  // a memo name, a memo group at the host's address, a room or chat
        // The MAC text of a filed buddy announced from another address marks nothing; nor does an
        // entry that holds at no address yet.
        {6, 2425, kListed},
        {7, 2425, kStranger},
        {8, 2425, kListed},
        {5, 2425, kStranger},
    };
    for (const Case& c : cases) {
        HostId source;
        source.address = c.address;
        source.port = c.port;
        EXPECT_EQ(ClassifySource(source, marks), c.expected) << c.address << ":" << c.port;
    }
    // With nothing to consult, the answer must be the lowest class.
    EXPECT_EQ(ClassifySource(HostId{}, SourceMarks{}), kStranger);
    for (BuddyRecord* record : records) {
        // The record leaves the list before it is deleted, so the list never keeps a pointer to
        // freed memory.
        hosts.Remove(record);
        delete record;
    }
}

}  // namespace
