/*
 * Checks the conversions between addresses, hardware addresses and text, and the user key built
 * from them. The machine's interfaces and ARP entries are passed in as tables, so the results do
 * not depend on the computer running the tests. Two byte orders meet here: ParseIpAddress and
 * FormatIpAddress keep the first octet in the high byte, while the other functions take or return
 * the network order that Ip() gives.
 */
#include "net/local_address.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

DWORD Ip(const char* dotted)
{
    return inet_addr(dotted);
}

// One record stands for one address, so an interface with two addresses is two records sharing
// name and MAC, and their order tells which address is first.
NetInterface Interface(const char* name, const char* address, MacAddress mac)
{
    NetInterface record;
    record.name = name;
    record.address = Ip(address);
    record.up = true;
    record.mac = mac;
    return record;
}

const MacAddress kEth0Mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
const MacAddress kEth1Mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
const MacAddress kArpMac = {0x00, 0x0C, 0x29, 0xAA, 0xBB, 0xCC};
// An ARP entry holding either of these two is passed over as an answer.
const MacAddress kVirtualMac1 = {0x00, 0x50, 0x56, 0xC0, 0x00, 0x01};
const MacAddress kVirtualMac8 = {0x00, 0x50, 0x56, 0xC0, 0x00, 0x08};

// lo; eth0 192.168.1.10; eth1 with 10.0.0.1 first and 192.168.7.7 as a second address; tun0 without MAC.
std::vector<NetInterface> MachineInterfaces()
{
    return {Interface("lo", "127.0.0.1", {}), Interface("eth0", "192.168.1.10", kEth0Mac),
            Interface("eth1", "10.0.0.1", kEth1Mac), Interface("eth1", "192.168.7.7", kEth1Mac),
            Interface("tun0", "172.16.0.2", {})};
}

}  // namespace

TEST(LocalAddress, ParseIpAddress)
{
    const struct {
        const char* text;
        DWORD expected;
    } cases[] = {
        {"192.168.1.10", 0xC0A8010A},
        {"a1.b2.c3.d4", 0x01020304},      // other characters are ignored
        {"300.1.2.256", 0x2C010200},      // each part modulo 256
        {"1..2.3", 0x01000203},           // an empty part counts 0
        {"255.255.255.255", 0xFFFFFFFF},  // 15 characters
        {"1.2.3", 0},                     // 5 characters
        {"12345", 0},
        {"1.2.3.4.5", 0},
        {"1.2.3.4.", 0},
        {"10.20.30", 0},
        {"192.168.100.1000", 0},  // 16 characters
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseIpAddress(c.text), c.expected) << (c.text ? c.text : "null");
}

TEST(LocalAddress, FormatIpAddress)
{
    EXPECT_EQ(FormatIpAddress(0xC0A8010A), "192.168.1.10");
    EXPECT_EQ(FormatIpAddress(0xFFFFFFFF), "255.255.255.255");
    EXPECT_EQ(FormatIpAddress(0), "0.0.0.0");
    EXPECT_EQ(FormatIpAddress(ParseIpAddress("198.18.0.1")), "198.18.0.1");
}

TEST(LocalAddress, BuildUserKey)
{
    // A key is eight bytes and a four-character hash. The eight are the host name in capitals, cut
    // or filled up with F, or the address in hex when the mode contains 4: "abc" gives ABCFFFFF in
    // mode 3 and 0A01A8C0 in mode 43. Some expected literals are split because a hex escape would
    // swallow the letters after it.
    const struct {
        const char* address;
        const char* user;
        const char* host;
        const char* mode;
        std::string expected;
    } cases[] = {
        {"192.168.1.10", "bob", "abc", "3", "ABCFFFFFB1YG"},
        {"192.168.1.10", "bob", "abc", "43", "0A01A8C0B1YG"},
        {"192.168.1.10", "bob", "abc", "", "0A01A8C0B1YG"},   // empty mode is "43"
        {"192.168.1.10", "", "", "3", "FFFFFFFFB8ZL"},        // empty names hash "FFFF"
        {"192.168.1.10", "bob", "abc", "4", "0A01A8C0B8ZL"},  // no name chosen: "FFFF" is hashed
        {"192.168.1.10", "bob", "workstation01", "13", "WORKSTAT2LAD"},
        {"192.168.1.10", "bob", "ab测", "3",
         "AB\xB2\xE2"
         "FFFFZNMD"},
        // The trail byte of a double-byte character is left as it is, though it reads as 'a'.
        {"192.168.1.10", "bob", "x癮", "3",
         "X\xB0"
         "aFFFFFZQIC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildUserKey(Ip(c.address), c.user, c.host, c.mode), c.expected)
            << c.host << " " << c.user << " mode " << c.mode;
}

TEST(LocalAddress, GetLocalMacTextSteps)
{
    const std::vector<NetInterface> interfaces = MachineInterfaces();
    const struct {
        const char* what;
        const char* address;
        int mode;
        std::vector<ArpEntry> arp;
        std::string expected;
    } cases[] = {
        {"adapter whose first address matches",
         "192.168.1.10",
         0,
         {{Ip("192.168.1.10"), kArpMac}},
         "001122334455"},
        {"ARP before the listing", "192.168.7.7", 0, {{Ip("192.168.7.7"), kArpMac}}, "000C29AABBCC"},
        {"mode 1 skips ARP", "192.168.7.7", 1, {{Ip("192.168.7.7"), kArpMac}}, "001A2B3C4D5E"},
        {"virtual MAC from ARP: listing decides",
         "192.168.7.7",
         0,
         {{Ip("192.168.7.7"), kVirtualMac1}},
         "001A2B3C4D5E"},
        {"other virtual MAC", "192.168.7.7", 0, {{Ip("192.168.7.7"), kVirtualMac8}}, "001A2B3C4D5E"},
        {"ARP entry of another address is no answer",
         "192.168.7.7",
         0,
         {{Ip("192.168.7.8"), kArpMac}},
         "001A2B3C4D5E"},
        {"unknown address: first adapter of the listing", "198.18.0.9", 0, {}, "001122334455"},
        {"interface without MAC is no adapter", "172.16.0.2", 0, {}, "001122334455"},
        {"loopback is no adapter", "127.0.0.1", 1, {}, "001122334455"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetLocalMacText(Ip(c.address), c.mode, NetworkTables{interfaces, c.arp}), c.expected)
            << c.what;
}

TEST(LocalAddress, GetLocalMacTextFallsBackToReversedOctets)
{
    const NetworkTables noAdapters{{Interface("lo", "127.0.0.1", {}), Interface("tun0", "172.16.0.2", {})},
                                   {}};
    // Each octet is padded to three digits and their order reversed, 010 001 168 192, which gives
    // twelve characters like a MAC.
    EXPECT_EQ(GetLocalMacText(Ip("192.168.1.10"), 0, noAdapters), "010001168192");
    EXPECT_EQ(GetLocalMacText(Ip("172.16.0.2"), 1, noAdapters), "002000016172");
    // Only a virtual-adapter answer from ARP: still the fallback.
    const NetworkTables virtualOnly{{}, {{Ip("192.168.1.10"), kVirtualMac1}}};
    EXPECT_EQ(GetLocalMacText(Ip("192.168.1.10"), 0, virtualOnly), "010001168192");
}

// Dashes, colons or no separators are accepted, in either letter case, but exactly six bytes must
// read; 0 means no match.
TEST(LocalAddress, FindAddressByMac)
{
    const std::vector<NetInterface> interfaces = MachineInterfaces();
    const struct {
        const char* mac;
        DWORD expected;
    } cases[] = {
        {"00-11-22-33-44-55", Ip("192.168.1.10")},
        {"001122334455", Ip("192.168.1.10")},
        {"00:1a:2b:3c:4d:5e", Ip("10.0.0.1")},  // first address of the interface
        {"00-11-22-33-44-56", 0},
        {"000000000000", 0},  // loopback's empty hardware address is no match
        {"00-11-22-33-44", 0},
        {"00-11-22-33-44-5G", 0},
        {"00-11-22-33-44-55-66", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindAddressByMac(c.mac, interfaces), c.expected) << c.mac;
}
