#pragma once
// The machine's network interfaces, its ARP cache and its host and login names.
//
// IPv4 addresses here are "network order" DWORDs: the 32-bit value as it lies in a sockaddr_in
// (what inet_addr returns). On a little-endian machine 192.168.1.10 reads 0x0A01A8C0.
#include "platform/win_types.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

using MacAddress = std::array<BYTE, 6>;

// One IPv4 address of an interface; an interface with several addresses gives several records,
// in the kernel's order (its primary address first).
struct NetInterface {
    std::string name;
    DWORD address = 0;    // network order
    DWORD netmask = 0;    // network order
    DWORD broadcast = 0;  // network order; 0 when the interface has no broadcast address
    bool up = false;
    bool loopback = false;
    MacAddress mac{};  // all zero when the interface has no hardware address
};

// A completed entry of the ARP cache.
struct ArpEntry {
    DWORD address = 0;  // network order
    MacAddress mac{};
};

struct NetworkTables {
    std::vector<NetInterface> interfaces;
    std::vector<ArpEntry> arpCache;
};

std::vector<NetInterface> ListNetInterfaces();
std::vector<ArpEntry> ReadArpCache();
// The completed ARP entries of one address (at most one per interface), asked of the system for that
// address alone: reading the whole table per peer costs a large network dearly. The interface names
// are read once for a burst of look-ups.
std::vector<ArpEntry> ReadArpCacheFor(DWORD address);
NetworkTables ReadNetworkTables();
// Whether a datagram to that address would wait in the system for an ARP answer: the system's route to
// it is a unicast one over an interface that resolves its neighbours, and the neighbour table holds no
// usable entry for the route's next hop (its gateway, or the address itself when the route puts it on
// the link, whatever the interface's subnet). Asked of the system for that address alone.
bool WaitsForArp(DWORD address);

// Parses the text of /proc/net/arp; incomplete entries are left out.
std::vector<ArpEntry> ParseArpTable(std::string_view text);

bool IsZeroMac(const MacAddress& mac);

// The address the program speaks from: the first up, non-loopback interface with a broadcast address,
// else the first up non-loopback one, else loopback; 0 when there is none. Never the 127.0.1.1 that
// Debian maps the host name to. Network order.
DWORD ChooseLocalAddress(const std::vector<NetInterface>& interfaces);
DWORD GetLocalIpv4Address();

// The machine's host name and the name of the user running the program, as GBK texts.
std::string GetHostName();
std::string GetLoginName();
