/*
 * Checks the reading of network interfaces and the ARP table, the choice of a local address, and
 * the host name. Parsing and choosing are tested on made-up data. The other tests need real system
 * state, so each starts a worker thread, moves it into a private namespace, sets that up with the
 * ip tool or sethostname and collects results in locals. The main thread reads those after joining
 * the worker, and skips the test if the namespace could not be had.
 */
#include "platform/net_interfaces.h"

#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {

DWORD Ip(const char* dotted)
{
    return inet_addr(dotted);
}

// A null broadcast is stored as 0, which is how the tests describe a link without one. The MAC and
// netmask keep the record's defaults.
NetInterface Interface(const char* name, const char* address, bool up, bool loopback, const char* broadcast)
{
    NetInterface record;
    record.name = name;
    record.address = Ip(address);
    record.up = up;
    record.loopback = loopback;
    record.broadcast = broadcast ? Ip(broadcast) : 0;
    return record;
}

}  // namespace

// The rows kept have bit 0x2 in their flags: 0x2 itself and 0x6 (4 + 2), but not 0x0. The last row
// has that bit too and is dropped because its hardware address has only three bytes.
TEST(NetInterfaces, ParseArpTableKeepsCompletedEntries)
{
    const char* text =
        "IP address       HW type     Flags       HW address            Mask     Device\n"
        "198.18.0.2       0x1         0x2         02:aa:bb:cc:dd:ee     *        eth0\n"
        "198.18.0.3       0x1         0x0         00:00:00:00:00:00     *        eth0\n"
        "198.18.0.4       0x1         0x6         02:11:22:33:44:55     *        eth0\n"
        "garbage\n"
        "198.18.0.5       0x1         0x2         02:11:22              *        eth0\n";
    const std::vector<ArpEntry> entries = ParseArpTable(text);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].address, Ip("198.18.0.2"));
    EXPECT_EQ(entries[0].mac, (MacAddress{0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE}));
    EXPECT_EQ(entries[1].address, Ip("198.18.0.4"));
    EXPECT_TRUE(ParseArpTable("").empty());
}

// Taking away the best candidate step by step shows the ranking: an interface with a broadcast
// address wins even when listed last, then one without, then loopback. An interface that is down
// loses even to loopback, and an empty list gives 0.
TEST(NetInterfaces, ChooseLocalAddress)
{
    const NetInterface lo = Interface("lo", "127.0.0.1", true, true, nullptr);
    const NetInterface down = Interface("eth0", "198.18.0.1", false, false, "198.18.0.255");
    const NetInterface pointToPoint = Interface("wg0", "198.18.1.1", true, false, nullptr);
    const NetInterface lan = Interface("eth1", "198.18.2.1", true, false, "198.18.2.255");
    EXPECT_EQ(ChooseLocalAddress({lo, down, pointToPoint, lan}), Ip("198.18.2.1"));
    EXPECT_EQ(ChooseLocalAddress({lo, down, pointToPoint}), Ip("198.18.1.1"));
    EXPECT_EQ(ChooseLocalAddress({lo, down}), Ip("127.0.0.1"));
    EXPECT_EQ(ChooseLocalAddress({}), 0u);
}

// Reads the real tables inside a network namespace of a single thread, so the machine's own
// interfaces are neither seen nor touched. Needs root and iproute2.
TEST(NetInterfaces, ReadsInterfacesAndArpCacheOfTheNamespace)
{
    bool isolated = false;
    std::vector<NetInterface> interfaces;
    std::vector<ArpEntry> arp, arpOfNeighbour, arpOfStranger;
    DWORD chosen = 0;
    int status = -1;
    // unshare moves only the calling thread, and the commands it starts inherit its namespace. A
    // separate thread therefore keeps the change away from the rest of the test program.
    std::thread worker([&] {
        if (unshare(CLONE_NEWNET) != 0) return;
        isolated = true;
        status = std::system(
            "ip link set lo up && ip link add v0 type veth peer name v1 &&"
            " ip link set v0 address 02:11:22:33:44:55 &&"
            " ip addr add 198.18.3.1/24 broadcast + dev v0 && ip addr add 198.18.3.9/24 dev v0 &&"
            " ip link set v0 up &&"
            " ip neigh add 198.18.3.2 lladdr 02:aa:bb:cc:dd:ee dev v0 nud permanent");
        if (status != 0) return;
        interfaces = ListNetInterfaces();
        arp = ReadArpCache();
        arpOfNeighbour = ReadArpCacheFor(Ip("198.18.3.2"));
        arpOfStranger = ReadArpCacheFor(Ip("198.18.3.3"));
        chosen = GetLocalIpv4Address();
    });
    worker.join();
    if (!isolated) GTEST_SKIP() << "needs root for a private network namespace";
    ASSERT_EQ(status, 0) << "ip could not set up the namespace";

    // Three records for two interfaces: loopback once and v0 once for each of its addresses. The
    // peer v1 was given no address and does not appear.
    ASSERT_EQ(interfaces.size(), 3u);
    EXPECT_EQ(interfaces[0].name, "lo");
    EXPECT_TRUE(interfaces[0].loopback);
    EXPECT_TRUE(IsZeroMac(interfaces[0].mac));
    const NetInterface& v0 = interfaces[1];
    EXPECT_EQ(v0.name, "v0");
    EXPECT_EQ(v0.address, Ip("198.18.3.1"));
    EXPECT_EQ(v0.netmask, Ip("255.255.255.0"));
    EXPECT_EQ(v0.broadcast, Ip("198.18.3.255"));
    EXPECT_TRUE(v0.up);
    EXPECT_FALSE(v0.loopback);
    EXPECT_EQ(v0.mac, (MacAddress{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_EQ(interfaces[2].address, Ip("198.18.3.9"));  // second address, same interface
    EXPECT_EQ(interfaces[2].mac, v0.mac);

    ASSERT_EQ(arp.size(), 1u);
    EXPECT_EQ(arp[0].address, Ip("198.18.3.2"));
    EXPECT_EQ(arp[0].mac, (MacAddress{0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE}));
    ASSERT_EQ(arpOfNeighbour.size(), 1u);
    EXPECT_EQ(arpOfNeighbour[0].address, arp[0].address);
    EXPECT_EQ(arpOfNeighbour[0].mac, arp[0].mac);
    EXPECT_TRUE(arpOfStranger.empty());
    EXPECT_EQ(chosen, Ip("198.18.3.1"));
}

// Look-ups in a burst share what they read of the system, yet each sees the table as it stands, in
// the namespace the thread is in at the time.
TEST(NetInterfaces, ArpLookUpsOfABurstSeeNewEntriesAndFollowTheNamespace)
{
    // Each call puts the thread into a fresh, empty namespace, so the same interface names and
    // addresses can be set up twice and only the neighbour's MAC tells the two apart.
    const auto setUp = [](const char* mac) {
        const std::string commands =
            "ip link set lo up && ip link add v0 type veth peer name v1 &&"
            " ip addr add 198.18.4.1/24 dev v0 && ip link set v0 up &&"
            " ip neigh add 198.18.4.2 lladdr " + std::string(mac) + " dev v0 nud permanent";
        return unshare(CLONE_NEWNET) == 0 && std::system(commands.c_str()) == 0;
    };
    bool isolated = false;
    std::vector<ArpEntry> before, late, moved;
    std::thread worker([&] {
        if (!setUp("02:00:00:00:00:01")) return;
        // This first look-up finds nothing, but it gives later ones something to share. If its
        // picture of the table were simply kept, the entry added next would be missed.
        before = ReadArpCacheFor(Ip("198.18.4.3"));
        if (std::system("ip neigh add 198.18.4.3 lladdr 02:00:00:00:00:03 dev v0 nud permanent") != 0) return;
        late = ReadArpCacheFor(Ip("198.18.4.3"));
        if (!setUp("02:00:00:00:00:02")) return;
        moved = ReadArpCacheFor(Ip("198.18.4.2"));
        // Set only after the last step, so a failure anywhere in the sequence skips the test.
        isolated = true;
    });
    worker.join();
    if (!isolated) GTEST_SKIP() << "needs root for private network namespaces";
    EXPECT_TRUE(before.empty());
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].mac, (MacAddress{0x02, 0, 0, 0, 0, 0x03}));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].mac, (MacAddress{0x02, 0, 0, 0, 0, 0x02}));
}

// The host name is UTF-8 on Linux and GBK inside the program.
TEST(NetInterfaces, HostNameIsGbk)
{
    bool isolated = false;
    std::string name;
    std::thread worker([&] {
        // A private UTS namespace, so that sethostname renames the machine for this thread alone.
        if (unshare(CLONE_NEWUTS) != 0) return;
        const std::string utf8 = GbkToUtf8("测试机");
        // The length counts the bytes of the UTF-8 form, which differs from that of the GBK
        // literal.
        isolated = sethostname(utf8.c_str(), utf8.size()) == 0;
        name = GetHostName();
    });
    worker.join();
    if (!isolated) GTEST_SKIP() << "needs root for a private host name";
    EXPECT_EQ(name, "测试机");
    EXPECT_FALSE(GetLoginName().empty());
}

// Whether an answer waits for ARP follows the system's route and neighbour table for the address, not
// the interface's subnet: a wider on-link route, a default route without a gateway, a gateway's entry.
TEST(NetInterfaces, WaitsForArpAsksTheRouteAndTheNeighbourTable)
{
    struct Case {
        const char* what;
        const char* address;
        bool waits;
    };
    const Case cases[] = {
        {"inside the subnet, no entry", "198.18.5.3", true},
        {"inside the subnet, an entry", "198.18.5.2", false},
        {"beyond the subnet on an on-link route, no entry", "198.18.7.3", true},
        {"beyond the subnet on an on-link route, an entry", "198.18.7.2", false},
        {"its own address", "198.18.5.1", false},
        {"the subnet's broadcast", "198.18.5.255", false},
        {"behind a gateway without an entry", "198.19.1.7", true},
        {"behind a gateway with an entry", "198.19.2.7", false},
        {"a link without ARP", "198.19.3.7", false},
        {"no route", "198.19.4.7", false},
        {"a default route without a gateway", "198.19.4.7", true},
    };
    bool isolated = false;
    std::vector<bool> waits;
    std::thread worker([&] {
        if (unshare(CLONE_NEWNET) != 0) return;
        if (std::system("ip link set lo up && ip link add v0 type veth peer name v1 &&"
                        " ip addr add 198.18.5.1/24 broadcast + dev v0 && ip link set v0 up && ip link set v1 up &&"
                        " ip route add 198.18.0.0/16 dev v0 &&"
                        " ip route add 198.19.1.0/24 via 198.18.5.4 && ip route add 198.19.2.0/24 via 198.18.5.2 &&"
                        " ip link add w0 type veth peer name w1 && ip link set w0 arp off up &&"
                        " ip route add 198.19.3.0/24 dev w0 &&"
                        " ip neigh add 198.18.5.2 lladdr 02:00:00:00:00:02 dev v0 nud permanent &&"
                        " ip neigh add 198.18.7.2 lladdr 02:00:00:00:00:07 dev v0 nud reachable") != 0)
            return;
        for (const Case& tried : cases) {
            // Recognises the last row by its address in the array, which is why the loop variable
            // must be a reference and not a copy.
            if (&tried == &cases[std::size(cases) - 1] && std::system("ip route add default dev v0") != 0) return;
            waits.push_back(WaitsForArp(Ip(tried.address)));
        }
        isolated = true;
    });
    worker.join();
    if (!isolated) GTEST_SKIP() << "needs root for a private network namespace";
    // The worker sets isolated only after answering all rows, so waits has one entry for each case
    // by the time this loop indexes it.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(waits[i], cases[i].waits) << cases[i].what;
}
