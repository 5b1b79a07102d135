#include "net/host_list_bounds.h"

#include "support/engine_fixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// A host list as the engine keeps it, with records named after their address and port; it releases
// them when the test ends.
struct Hosts {
    CBuddyList list;
    Hosts()
    {
        list.EnableIndex(kNameIndex);
        list.EnableIndex(kAddressIndex);
    }
    ~Hosts()
    {
        while (BuddyRecord* record = list.GetAt(0)) {
            list.Remove(record);
            DiscardBuddy(record);
        }
    }
    static HostId Id(const char* dotted, int port)
    {
        HostId id;
        std::snprintf(id.userName, sizeof id.userName, "%s:%d", dotted, port);
        std::strcpy(id.hostName, "pc");
        id.address = inet_addr(dotted);
        id.port = htons(static_cast<uint16_t>(port));
        return id;
    }
    BuddyRecord* Add(const char* dotted, int port)
    {
        auto* record = new BuddyRecord;
        static_cast<HostId&>(*record) = Id(dotted, port);
        EXPECT_TRUE(list.Add(record));
        return record;
    }
    std::string NameOf(const BuddyRecord* record) const
    {
        return record != nullptr ? record->userName : "none";
    }
};

struct RoomCase {
    const char* what;
    const char* newcomer;  // address; its port is 9999
    std::set<std::string> marked;
    std::vector<std::string> heardAgain;  // in this order, after all were added
    bool admitted;
    const char* leaving;
};

}  // namespace

// Bounds of 3 per address and 5 in all, over 198.18.0.1:1, :2, :3 and 198.18.0.2:1, 198.18.0.3:1, added
// in that order.
TEST(HostListBoundsTest, TheLongestSilentUnmarkedHostMakesRoom)
{
    const RoomCase cases[] = {
        {"a full address: its longest silent host", "198.18.0.1", {}, {}, true, "198.18.0.1:1"},
        {"heard again, a host is no longer the longest silent",
         "198.18.0.1",
         {},
         {"198.18.0.1:1"},
         true,
         "198.18.0.1:2"},
        {"a marked host never leaves",
         "198.18.0.1",
         {"198.18.0.1:1", "198.18.0.1:2"},
         {},
         true,
         "198.18.0.1:3"},
        {"a full address of marked hosts refuses",
         "198.18.0.1",
         {"198.18.0.1:1", "198.18.0.1:2", "198.18.0.1:3"},
         {},
         false,
         "none"},
        {"a full list: the longest silent host of all",
         "198.18.0.9",
         {},
         {"198.18.0.1:1"},
         true,
         "198.18.0.1:2"},
        {"a full list passes over marked hosts",
         "198.18.0.9",
         {"198.18.0.1:1", "198.18.0.1:2", "198.18.0.1:3"},
         {},
         true,
         "198.18.0.2:1"},
        {"a full list of marked hosts refuses",
         "198.18.0.9",
         {"198.18.0.1:1", "198.18.0.1:2", "198.18.0.1:3", "198.18.0.2:1", "198.18.0.3:1"},
         {},
         false,
         "none"},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.what);
        Hosts hosts;
        for (const auto& [dotted, port] : {std::pair{"198.18.0.1", 1},
                                           {"198.18.0.1", 2},
                                           {"198.18.0.1", 3},
                                           {"198.18.0.2", 1},
                                           {"198.18.0.3", 1}})
            hosts.Add(dotted, port);
        for (const std::string& name : c.heardAgain)
            for (int i = 0; BuddyRecord* record = hosts.list.GetAt(i); ++i)
                if (name == record->userName) hosts.list.MarkHeard(record);
        const RoomForHost room =
            FindRoomForHost(hosts.list, Hosts::Id(c.newcomer, 9999), HostListBounds{3, 5},
                            [&](const BuddyRecord& record) { return c.marked.count(record.userName) != 0; });
        EXPECT_EQ(room.admitted, c.admitted);
        EXPECT_EQ(hosts.NameOf(room.leaving), c.leaving);
    }

    Hosts hosts;
    hosts.Add("198.18.0.1", 1);
    const RoomForHost free = FindRoomForHost(hosts.list, Hosts::Id("198.18.0.1", 2), HostListBounds{3, 5},
                                             [](const BuddyRecord&) { return false; });
    EXPECT_TRUE(free.admitted);
    EXPECT_EQ(free.leaving, nullptr);
}

TEST(HostListBoundsTest, HostsAtAnAddressAreFoundByTheAddressIndex)
{
    Hosts hosts;
    hosts.Add("198.18.0.2", 1);
    const BuddyRecord* high = hosts.Add("198.18.0.1", 65535);
    const BuddyRecord* low = hosts.Add("198.18.0.1", 1);
    hosts.Add("198.18.0.0", 65535);
    EXPECT_EQ(hosts.list.HostsAt(inet_addr("198.18.0.1")).size(), 2u);
    EXPECT_TRUE(hosts.list.HostsAt(inet_addr("198.18.0.7")).empty());
    // The first of the name index, whatever the port order.
    EXPECT_EQ(hosts.list.FindFirstAt(inet_addr("198.18.0.1")),
              std::strcmp(low->userName, high->userName) < 0 ? low : high);
}

// Entries from one address on a thousand ports and from many addresses, through the engine's entry path.
TEST_F(EngineTest, FloodedEntriesKeepTheHostListWithinItsBoundsAndTheMarkedHost)
{
    engine->m_hostListBounds = HostListBounds{4, 50};
    settings.memoNickNames["AABBCCDD0001"] = "老王";
    settings.memoAddresses["AABBCCDD0001"] = "198.18.0.9";
    MsgPacket buddy = PacketFrom("wang", "PCW", "198.18.0.9", kCommandBrEntry, "wang", "", "AABBCCDD0001");
    engine->OnBrEntry(&buddy);
    for (int port = 1; port <= 1000; ++port) {
        MsgPacket entry = PacketFrom("flood", "PCF", "198.18.0.9", kCommandBrEntry | kOptionDialUp, "f", "",
                                     "AABBCCDD0002");
        entry.port = htons(static_cast<uint16_t>(port));
        engine->OnBrEntry(&entry);
    }
    EXPECT_EQ(engine->m_buddyList.HostsAt(inet_addr("198.18.0.9")).size(), 4u);
    EXPECT_NE(engine->m_buddyList.Find(kNameIndex, &buddy), nullptr) << "the marked host went";
    // The last entries are the ones listed: the longest silent made room.
    MsgPacket last = PacketFrom("flood", "PCF", "198.18.0.9", kCommandBrEntry, "f");
    last.port = htons(1000);
    EXPECT_NE(engine->m_buddyList.FindByAddress(&last), nullptr);
    EXPECT_LE(settings.dialUpHosts.size(), 3u) << "dial-up hosts beyond the listed ones";

    // Two hosts the user did not mark: one keeps talking, the other is silent.
    MsgPacket talking =
        PacketFrom("peer", "PEERHOST", "198.18.2.1", kCommandBrEntry, "li", "", "AABBCCDD0004");
    MsgPacket silent = PacketFrom("mo", "PCM", "198.18.2.2", kCommandBrEntry, "mo", "", "AABBCCDD0005");
    engine->OnBrEntry(&talking);
    engine->OnBrEntry(&silent);
    for (int i = 0; i < 200; ++i) {
        const std::string dotted = "198.18.1." + std::to_string(i);
        MsgPacket entry =
            PacketFrom("crowd", "PCC", dotted.c_str(), kCommandBrEntry, "c", "", "AABBCCDD0003");
        engine->OnBrEntry(&entry);
        if (i % 20 == 0) Deliver(Datagram(kCommandSendMsg, 4, "AABBCCDD0004", "hi", 2000 + i), "198.18.2.1");
    }
    EXPECT_EQ(engine->m_buddyList.GetCount(), 50);
    EXPECT_NE(engine->m_buddyList.Find(kNameIndex, &buddy), nullptr) << "the marked host went";
    EXPECT_NE(engine->m_buddyList.Find(kNameIndex, &talking), nullptr) << "the host that talks went";
    EXPECT_EQ(engine->m_buddyList.Find(kNameIndex, &silent), nullptr) << "the silent host stayed";
}
