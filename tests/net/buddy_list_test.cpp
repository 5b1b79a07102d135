/*
 * Checks the host list and the structures beside it: the comparison that orders it, its sorted
 * indexes, the reference counts that decide when a record is freed, the linked node list, the node
 * pool and the text shown for a host. Tests build records with NewBuddy and hand them to an
 * EngineList, which has two indexes enabled and empties itself at the end. A record that the list
 * refuses stays with the test, so those tests keep it in a unique_ptr.
 */
#include "net/buddy_list.h"

#include "common/settings.h"
#include "net/host_display_text.h"
#include "net/node_list.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

DWORD Address(const char* dotted)
{
    DWORD address = 0;
    inet_pton(AF_INET, dotted, &address);
    return address;
}

// The port is kept in network order as well, so callers pass htons values unless a test needs a
// raw number for the comparison.
HostId Host(const char* user, const char* host, const char* dotted, DWORD port = htons(2425))
{
    HostId id;
    std::strcpy(id.userName, user);
    std::strcpy(id.hostName, host);
    id.address = Address(dotted);
    id.port = port;
    return id;
}

BuddyRecord* NewBuddy(const char* user, const char* host, const char* dotted, DWORD port = htons(2425))
{
    auto* record = new BuddyRecord;
    // Assigning through the HostId base fills only the identity part; the other fields keep their
    // initial values.
    static_cast<HostId&>(*record) = Host(user, host, dotted, port);
    return record;
}

// A host list as the buddy panel keeps it, which releases its records when the test ends.
struct EngineList {
    CBuddyList list;
    EngineList()
    {
        // Indexes have to be on before the first Add, as a list with none refuses the record.
        // kSecondNameIndex stays off, and later tests rely on that.
        list.EnableIndex(kNameIndex);
        list.EnableIndex(kAddressIndex);
    }
    ~EngineList()
    {
        // GetAt(0) gives null once the list is empty, which ends the loop. Remove comes first
        // because it takes the record out and drops the list's reference; DiscardBuddy then frees
        // it if no other holder is left.
        while (BuddyRecord* record = list.GetAt(0)) {
            list.Remove(record);
            DiscardBuddy(record);
        }
    }
    // The list holds the record from here on, with a count of one. The returned pointer is for the
    // test to look at; the destructor frees the record unless the test removes it first.
    BuddyRecord* Add(const char* user, const char* host, const char* dotted, DWORD port = htons(2425))
    {
        BuddyRecord* record = NewBuddy(user, host, dotted, port);
        EXPECT_TRUE(list.Add(record));
        return record;
    }
    std::vector<std::string> Order(int kind) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < list.GetCount(); ++i) {
            const BuddyRecord* record = list.GetAt(i, kind);
            char text[160];
            std::snprintf(text, sizeof text, "%s@%s/%u", record->userName, record->hostName,
                          ntohs(record->port));
            names.push_back(text);
        }
        return names;
    }
};

}  // namespace

TEST(BuddyList, CompareOrdersByKind)
{
    struct Case {
        HostId a, b;
        int kind;
        int sign;
    };
    // The name rows compare user, then host, both without regard to case: in the third row PC1
    // against pc0 decides although the addresses would say the opposite. With equal names the
    // address decides, as the kSecondNameIndex row shows. The last row compares equal hosts under
    // kind 3 and still expects -1, not 0.
    const Case cases[] = {
        {Host("alice", "PC1", "198.18.0.9"), Host("ALICE", "pc1", "198.18.0.9"), kNameIndex, 0},
        {Host("alice", "PC1", "198.18.0.9"), Host("bob", "PC0", "198.18.0.1"), kNameIndex, -1},
        {Host("bob", "PC1", "198.18.0.1"), Host("bob", "pc0", "198.18.0.9"), kNameIndex, 1},
        {Host("bob", "PC1", "198.18.0.1"), Host("bob", "PC1", "198.18.0.2"), kSecondNameIndex, -1},
        // Addresses compare as stored: 198.18.1.0 is below 198.18.0.1 in network order on this host.
        {Host("x", "x", "198.18.1.0"), Host("a", "a", "198.18.0.1"), kAddressIndex,
         Address("198.18.1.0") < Address("198.18.0.1") ? -1 : 1},
        {Host("x", "x", "198.18.0.1", 5), Host("a", "a", "198.18.0.1", 6), kAddressIndex, -1},
        // Ports are signed: a value with the top bit set sorts first.
        {Host("x", "x", "198.18.0.1", 0x80000000u), Host("a", "a", "198.18.0.1", 6), kAddressIndex, -1},
        {Host("a", "a", "198.18.0.1"), Host("a", "a", "198.18.0.1"), 3, -1},
    };
    for (const Case& c : cases) {
        const int r = CompareBuddies(&c.a, &c.b, c.kind);
        // Only the sign counts, as the size of the result is not fixed: 7 becomes 1 - 0 = 1 and -7
        // becomes 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.userName << " vs " << c.b.userName << " kind " << c.kind;
    }
}

TEST(BuddyList, IndexesStaySortedAndFindByNameOrAddress)
{
    EngineList hosts;
    BuddyRecord* carol = hosts.Add("carol", "PC3", "198.18.0.3");
    hosts.Add("Bob", "PC2", "198.18.0.2");
    hosts.Add("alice", "PC9", "198.18.0.9", htons(2426));
    hosts.Add("alice", "PC1", "198.18.0.1");
    hosts.Add("alice", "PC9", "198.18.0.9");  // same names, other port: another record

    // Case is ignored, or Bob would come before alice. The two alice@PC9 records differ only in
    // the port, and 2425 sorts before 2426 (0x7909 below 0x7A09 as stored on a little-endian
    // machine).
    EXPECT_EQ(hosts.Order(kNameIndex),
              (std::vector<std::string>{"alice@PC1/2425", "alice@PC9/2425", "alice@PC9/2426", "Bob@PC2/2425",
                                        "carol@PC3/2425"}));
    std::vector<DWORD> addresses;
    for (int i = 0; i < hosts.list.GetCount(); ++i)
        addresses.push_back(hosts.list.GetAt(i, kAddressIndex)->address);
    EXPECT_TRUE(std::is_sorted(addresses.begin(), addresses.end()));

    int position = -1;
    const HostId key = Host("CAROL", "pc3", "198.18.0.3");
    // The key matches in spite of its different case. Positions count from 0, so the last of five
    // records is at 4.
    EXPECT_EQ(hosts.list.Find(kNameIndex, &key, &position), carol);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(hosts.list.FindByAddress(&key), carol);

    const HostId moved = Host("carol", "PC3", "198.18.0.33");
    // The names match but the address does not, so nothing is found. The address ending in 33
    // sorts after the one ending in 3, which puts the gap behind carol, at the current count.
    EXPECT_EQ(hosts.list.Find(kNameIndex, &moved, &position), nullptr);
    EXPECT_EQ(position, 5);  // where it would go
    EXPECT_EQ(hosts.list.FindByAddress(&moved), nullptr);
    EXPECT_EQ(hosts.list.Find(kSecondNameIndex, &key), nullptr);  // not enabled
}

TEST(BuddyList, AddRefusesEqualRecordsAndRemoveOnlyListedOnes)
{
    EngineList hosts;
    EXPECT_EQ(hosts.list.Find(kNameIndex, nullptr, nullptr), nullptr);
    int position = -1;
    const HostId key = Host("a", "b", "198.18.0.1");
    EXPECT_EQ(hosts.list.Find(kNameIndex, &key, &position), nullptr);
    EXPECT_EQ(position, 0);

    BuddyRecord* bob = hosts.Add("bob", "PC2", "198.18.0.2");
    EXPECT_EQ(bob->referenceCount, 1);

    // Differs only in the case of the user name: equal in the name index.
    std::unique_ptr<BuddyRecord> twin(NewBuddy("BOB", "PC2", "198.18.0.2"));
    // A refused record is left as it was: its count stays at 0 and the unique_ptr remains its only
    // owner.
    EXPECT_FALSE(hosts.list.Add(twin.get()));
    // Another user at the same address and port: refused by the address index.
    std::unique_ptr<BuddyRecord> squatter(NewBuddy("eve", "PC5", "198.18.0.2"));
    // By name eve differs from bob, so the name index alone would take the record; one index that
    // refuses is enough to keep it out of the list.
    EXPECT_FALSE(hosts.list.Add(squatter.get()));
    EXPECT_EQ(hosts.list.GetCount(), 1);
    EXPECT_EQ(twin->referenceCount, 0);

    // An equal record that is not the listed one is not removed either.
    EXPECT_FALSE(hosts.list.Remove(twin.get()));
    // Remove goes by the record itself, not by equality; otherwise bob would have left the list
    // here.
    EXPECT_EQ(hosts.list.GetCount(), 1);
    EXPECT_EQ(bob->referenceCount, 1);
    EXPECT_EQ(twin->referenceCount, 0);

    EXPECT_TRUE(hosts.list.Remove(bob));
    EXPECT_EQ(hosts.list.GetCount(), 0);
    // Remove drops the list's reference but does not free, so bob can still be read and offered to
    // Remove again. DiscardBuddy has to come last.
    EXPECT_EQ(bob->referenceCount, 0);
    EXPECT_FALSE(hosts.list.Remove(bob));
    DiscardBuddy(bob);
}

TEST(BuddyList, WithoutIndexesHoldsNothing)
{
    CBuddyList list;
    std::unique_ptr<BuddyRecord> record(NewBuddy("a", "b", "198.18.0.1"));
    EXPECT_FALSE(list.Add(record.get()));
    EXPECT_FALSE(list.Remove(record.get()));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(record->referenceCount, 0);
}

TEST(BuddyList, IndexesGrowInStepsOfOneHundred)
{
    EngineList hosts;
    char name[16];
    for (int i = 0; i < 100; ++i) {
        std::snprintf(name, sizeof name, "u%03d", i);
        // All hundred share one address, so the ports 3000 to 3099 keep them apart in the address
        // index.
        hosts.Add(name, "PC", "198.18.0.1", htons(static_cast<uint16_t>(3000 + i)));
    }
    // A full index does not grow in advance: 100 records fit the first step exactly, and only the
    // 101st brings 200. The index that was not enabled has no room at all.
    EXPECT_EQ(hosts.list.GetCapacity(kNameIndex), 100);
    EXPECT_EQ(hosts.list.GetCapacity(kAddressIndex), 100);
    EXPECT_EQ(hosts.list.GetCapacity(kSecondNameIndex), 0);
    hosts.Add("u100", "PC", "198.18.0.2");
    EXPECT_EQ(hosts.list.GetCapacity(kNameIndex), 200);
    EXPECT_EQ(hosts.list.GetCapacity(kAddressIndex), 200);
    EXPECT_EQ(hosts.list.GetCount(), 101);
}

// Run under the sanitizer build, a record freed too early or never shows up here.
TEST(BuddyRecordReferences, FreedExactlyWhenTheLastHolderReleases)
{
    EngineList hosts;
    BuddyRecord* shared = hosts.Add("bob", "PC2", "198.18.0.2");
    shared->peerModulus = new BYTE[128]();
    shared->peerModulusLength = 128;
    shared->peerCapability = 0x21;
    RetainBuddy(shared);  // a chat window holds it too
    EXPECT_EQ(shared->referenceCount, 2);

    // The engine deletes the buddy: the key goes, the record stays with the chat window.
    ASSERT_TRUE(hosts.list.Remove(shared));
    DiscardBuddy(shared);
    // Remove took the count from 2 to 1 and DiscardBuddy left it there. The key and the capability
    // are gone, but the names stay readable for the remaining holder.
    EXPECT_EQ(shared->referenceCount, 1);
    EXPECT_EQ(shared->peerModulus, nullptr);
    EXPECT_EQ(shared->peerCapability, 0u);
    EXPECT_STREQ(shared->userName, "bob");
    EXPECT_TRUE(ReleaseBuddy(shared));  // the window closes: freed now

    BuddyRecord* held = hosts.Add("carol", "PC3", "198.18.0.3");
    held->peerModulus = new BYTE[64]();
    RetainBuddy(held);
    // ReleaseBuddy reports whether it freed the record. Here the count goes from 2 to 1, so it
    // returns false and, unlike DiscardBuddy, leaves the key alone.
    EXPECT_FALSE(ReleaseBuddy(held));  // the list still holds it
    EXPECT_EQ(held->peerModulus != nullptr, true);
    ASSERT_TRUE(hosts.list.Remove(held));
    DiscardBuddy(held);  // nobody left: record and modulus freed
}

TEST(NodeList, WalksOldestToNewestAndUnlinksSafely)
{
    CNodeList list;
    EXPECT_EQ(list.GetTail(), nullptr);
    // The nodes live on the stack, so the list only links them and must not free them.
    ListNode nodes[3];
    for (ListNode& node : nodes)
        list.AddHead(&node);
    // Each AddHead puts the new node in front of the earlier ones, so walking from the tail
    // through prev meets them in the order they were added.
    std::vector<ListNode*> walked;
    for (ListNode* node = list.GetTail(); node != nullptr; node = list.GetPrev(node))
        walked.push_back(node);
    EXPECT_EQ(walked, (std::vector<ListNode*>{&nodes[0], &nodes[1], &nodes[2]}));

    // Unlink needs no list: it joins the neighbours through the node's own pointers and then
    // clears both.
    CNodeList::Unlink(&nodes[1]);
    EXPECT_EQ(nodes[1].next, nullptr);
    EXPECT_EQ(nodes[1].prev, nullptr);
    CNodeList::Unlink(&nodes[1]);  // already out: left alone
    EXPECT_EQ(list.GetPrev(&nodes[0]), &nodes[2]);
    CNodeList::Unlink(&nodes[0]);
    CNodeList::Unlink(&nodes[2]);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(NodePool, ExhaustsAfterEveryNodeIsTakenAndKeepsPutOrder)
{
    CNodePool pool(kAnswerPoolNodes);
    // The nodes all start on the free list, so the pending list has nothing to give.
    EXPECT_EQ(pool.Take(CNodePool::kPendingList), nullptr);
    std::vector<AddressNode*> taken;
    // Take returns null on an empty list instead of allocating more, which ends the loop after
    // kAnswerPoolNodes rounds.
    while (AddressNode* node = pool.Take(CNodePool::kFreeList)) {
        EXPECT_EQ(node->address, 0u);
        taken.push_back(node);
    }
    EXPECT_EQ(taken.size(), std::size_t(kAnswerPoolNodes));
    EXPECT_EQ(pool.Take(CNodePool::kFreeList), nullptr);

    for (int i = 0; i < 3; ++i) {
        taken[i]->address = Address("198.18.0.1") + i;
        pool.Put(CNodePool::kPendingList, taken[i]);
    }
    // First in, first out: nodes 0, 1 and 2 come back in the order they were put.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pool.Take(CNodePool::kPendingList), taken[i]);
    EXPECT_EQ(pool.Take(CNodePool::kPendingList), nullptr);
    pool.Put(CNodePool::kFreeList, taken[5]);
    EXPECT_EQ(pool.Take(CNodePool::kFreeList), taken[5]);
}

TEST(HostDisplayText, MakeUsesTheListedRecordOfTheSameHostOnly)
{
    CSettings settings;
    settings.NICKNAMECHECK_STR = 1;
    settings.IPADDRCHECK_STR = 1;
    EngineList hosts;
    BuddyRecord* bob = hosts.Add("bob", "PC2", "198.18.0.2");
    std::strcpy(bob->displayName, "小王");
    std::strcpy(bob->peerGroup, "研发部");

    // The key says pc2 but the text shows PC2, so a matching record supplies the host name as well
    // as the nickname and the group.
    EXPECT_EQ(MakeHostDisplayText(settings, Host("BOB", "pc2", "198.18.0.2"), &hosts.list),
              "小王 (研发部/PC2/198.18.0.2)");
    // Another user now at that address, an unknown address, and no list: the bare identity.
    EXPECT_EQ(MakeHostDisplayText(settings, Host("eve", "PC5", "198.18.0.2"), &hosts.list),
              "eve (PC5/198.18.0.2)");
    EXPECT_EQ(MakeHostDisplayText(settings, Host("bob", "PC2", "198.18.0.7"), &hosts.list),
              "bob (PC2/198.18.0.7)");
    EXPECT_EQ(MakeHostDisplayText(settings, Host("bob", "PC2", "198.18.0.2"), nullptr),
              "bob (PC2/198.18.0.2)");
}
