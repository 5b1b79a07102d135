#pragma once
// The program's own MAC text, the local address of a configured MAC, the dotted-address conversions
// and the 12-character user key that stands in for a MAC text.
//
// Byte order: a "network order" DWORD is the 32-bit value as it lies in memory in a sockaddr_in (what
// inet_addr returns; on a little-endian machine 192.168.1.10 is 0x0A01A8C0). A "host order" DWORD has
// the first octet in the top byte (192.168.1.10 is 0xC0A8010A).
#include "common/ip_address_text.h"
#include "platform/net_interfaces.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

// The MAC text (12 upper-case hexadecimal digits) of the local interface with that address (network
// order). Mode 0 consults the ARP cache before the interface listing; any other mode skips it. When
// nothing is found, the four octets in reverse order as three digits each (192.168.1.10 gives
// "010001168192"). The first form reads the machine's tables; the second takes them from the caller.
std::string GetLocalMacText(DWORD address, int mode);
std::string GetLocalMacText(DWORD address, int mode, const NetworkTables& tables);

// The MAC text of a peer's address (network order) from the ARP cache; empty when the cache has none.
std::string FindPeerMacText(DWORD address, const std::vector<ArpEntry>& arpCache);

// The IPv4 address (network order) of the local interface whose hardware address is the MAC text
// (12 hexadecimal digits, in either case, with or without "-" or ":" between the pairs), or 0.
DWORD FindAddressByMac(const std::string& mac);
DWORD FindAddressByMac(const std::string& mac, const std::vector<NetInterface>& interfaces);

// The 12-character key of this user. The mode holds "3" (host name), "1" (user name) and "4"
// (address instead of the name text); empty means "43". The address is in network order.
std::string BuildUserKey(DWORD address, const std::string& user, const std::string& host,
                         const std::string& mode);
