#include "net/engine/host_list_bounds.h"

#include "support/engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    std::vector<std::string> leaving;
};

std::string NameOf(const HostId& host)
{
    in_addr address{};
    address.s_addr = host.address;
    return std::string(inet_ntoa(address)) + ":" + std::to_string(ntohs(static_cast<uint16_t>(host.port)));
}

}  // namespace

// Bounds of 3 per address and 5 in all, over 198.18.0.1:1, :2, :3 and 198.18.0.2:1, 198.18.0.3:1, listed
// in that order.
TEST(HostListBoundsTest, ANewcomerTakesRoomOnlyFromItsAddressOrOneHoldingMoreThanItsShare)
{
    const RoomCase cases[] = {
        {"a full address: its least recently heard host", "198.18.0.1", {}, {}, true, {"198.18.0.1:1"}},
        {"heard again, a host is no longer the first to go",
         "198.18.0.1",
         {},
         {"198.18.0.1:1"},
         true,
         {"198.18.0.1:2"}},
        {"a marked host never leaves",
         "198.18.0.1",
         {"198.18.0.1:1", "198.18.0.1:2"},
         {},
         true,
         {"198.18.0.1:3"}},
        {"a full address of marked hosts refuses",
         "198.18.0.1",
         {"198.18.0.1:1", "198.18.0.1:2", "198.18.0.1:3"},
         {},
         false,
         {}},
        {"a full list: the address holding more than its share",
         "198.18.0.9",
         {},
         {"198.18.0.1:1"},
         true,
         {"198.18.0.1:2"}},
        {"a full list whose unmarked addresses hold one host each refuses, however silent they are",
         "198.18.0.9",
         {"198.18.0.1:1", "198.18.0.1:2", "198.18.0.1:3"},
         {},
         false,
         {}},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.what);
        HostListRoom room(HostListBounds{3, 5});
        room.SetClassOf([&](const HostId& host) {
            return c.marked.count(NameOf(host)) != 0 ? SourceClass::kMarked : SourceClass::kListed;
        });
        std::vector<HostId> listed;
        for (const auto& [dotted, port] : {std::pair{"198.18.0.1", 1},
                                           {"198.18.0.1", 2},
                                           {"198.18.0.1", 3},
                                           {"198.18.0.2", 1},
                                           {"198.18.0.3", 1}}) {
            listed.push_back(Hosts::Id(dotted, port));
            ASSERT_TRUE(room.Admit(listed.back(), SourceClass::kListed).admitted);
        }
        for (const std::string& name : c.heardAgain)
            for (const HostId& host : listed)
                if (NameOf(host) == name) room.Heard(host);
        const HostListRoom::Room made = room.Admit(Hosts::Id(c.newcomer, 9999), SourceClass::kListed);
        EXPECT_EQ(made.admitted, c.admitted);
        std::vector<std::string> leaving;
        for (const HostId& host : made.leaving)
            leaving.push_back(NameOf(host));
        EXPECT_EQ(leaving, c.leaving);
        EXPECT_LE(room.Ledger().Total(), 5u);
    }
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
    engine->HostRoom().SetBounds(HostListBounds{4, 50});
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
    EXPECT_EQ(engine->Hosts().HostsAt(inet_addr("198.18.0.9")).size(), 4u);
    EXPECT_NE(engine->Hosts().Find(kNameIndex, &buddy), nullptr) << "the marked host went";
    // The last entries are the ones listed: the address's least recently heard made room.
    MsgPacket last = PacketFrom("flood", "PCF", "198.18.0.9", kCommandBrEntry, "f");
    last.port = htons(1000);
    EXPECT_NE(engine->Hosts().FindByAddress(&last), nullptr);
    EXPECT_LE(settings.dialUpHosts.size(), 3u) << "dial-up hosts beyond the listed ones";

    // Two hosts the user did not mark: one keeps talking, the other is silent; both came before the crowd.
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
    // The marked host and the unmarked ones, up to the part kept for marked hosts.
    EXPECT_EQ(engine->Hosts().GetCount(), 1 + 50 - 50 / 10);
    EXPECT_NE(engine->Hosts().Find(kNameIndex, &buddy), nullptr) << "the marked host went";
    EXPECT_NE(engine->Hosts().Find(kNameIndex, &talking), nullptr) << "the host that talks went";
    EXPECT_NE(engine->Hosts().Find(kNameIndex, &silent), nullptr) << "the silent host went";
    // The address holding more than its share gave way; the crowd's last was refused.
    EXPECT_EQ(engine->Hosts().HostsAt(inet_addr("198.18.0.9")).size(), 2u);
    MsgPacket lastOfCrowd = PacketFrom("crowd", "PCC", "198.18.1.199", kCommandBrEntry, "c");
    EXPECT_EQ(engine->Hosts().FindByAddress(&lastOfCrowd), nullptr);
}

// Colleagues listed and silent since their entry (as a colleague is until it leaves) keep their places
// through 20,000 entries from 2,500 addresses, and each newcomer costs the same however full the list.
TEST_F(EngineTest, ColleaguesListedBeforeAFloodOfEntriesKeepTheirPlaces)
{
    std::vector<MsgPacket> colleagues;
    for (int i = 0; i < 50; ++i) {
        const std::string dotted = "198.18.2." + std::to_string(i + 1);
        const std::string user = "col" + std::to_string(i);
        colleagues.push_back(PacketFrom(user.c_str(), "PC", dotted.c_str(), kCommandBrEntry, user.c_str(), "",
                                        ("AABBCC0000" + std::to_string(10 + i)).c_str()));
        engine->OnBrEntry(&colleagues.back());
    }
    std::uint64_t mostWork = 0;
    for (int port = 1; port <= 8; ++port)
        for (int address = 0; address < 2500; ++address) {
            const std::string dotted =
                "198.18." + std::to_string(10 + address / 250) + "." + std::to_string(address % 250 + 1);
            MsgPacket entry =
                PacketFrom("flood", "PCF", dotted.c_str(), kCommandBrEntry, "f", "", "AABBCCDDEEFF");
            entry.port = htons(static_cast<uint16_t>(3000 + port));
            const std::uint64_t work = engine->HostRoom().Ledger().Work();
            engine->OnBrEntry(&entry);
            mostWork = std::max(mostWork, engine->HostRoom().Ledger().Work() - work);
        }
    for (const MsgPacket& colleague : colleagues)
        EXPECT_NE(engine->Hosts().Find(kNameIndex, &colleague), nullptr) << colleague.userName;
    EXPECT_LE(engine->Hosts().GetCount(), kHostsInAll - kHostsInAll / 10);
    EXPECT_LE(mostWork, 64u) << "a newcomer's cost grows with the list";
}

// A message needs no place in the host list: a sender that the full list cannot take writes as a
// stranger, unlisted, and its message is taken and receipted; a listed sender's is answered as ever.
TEST_F(EngineTest, ASenderTheHostListRefusesStillWrites)
{
    engine->HostRoom().SetBounds(HostListBounds{1, 20});
    engine->passMessagesOn = true;
    for (int i = 0; i < 20; ++i) {
        const std::string dotted = "198.18.3." + std::to_string(i + 1);
        MsgPacket entry = PacketFrom("h", "PC", dotted.c_str(), kCommandBrEntry, "h", "", "AABBCCDDEE10");
        engine->OnBrEntry(&entry);
    }
    const auto receipts = [&] {
        int count = 0;
        for (const auto& [datagram, sent] : TakeSent())
            count += (sent.command & 0xFF) == kCommandRecvMsg;
        return count;
    };
    receipts();
    MsgPacket stranger = PacketFrom("late", "PCL", "198.18.4.1", kCommandSendMsg | kOptionSendCheck, "hi");
    engine->OnSendMsg(&stranger);
    EXPECT_EQ(engine->Hosts().FindByAddress(&stranger), nullptr);
    EXPECT_EQ(receipts(), 1);
    MsgPacket listed = PacketFrom("h", "PC", "198.18.3.1", kCommandSendMsg | kOptionSendCheck, "hi");
    engine->OnSendMsg(&listed);
    EXPECT_EQ(receipts(), 1);
}
