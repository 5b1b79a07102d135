#pragma once
// The text of a host-list answer (0x13): a header of next start and count, then one line per host,
// every field followed by BEL. An empty display name or group travels as a single BS.
#include "platform/net_interfaces.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

class CBuddyList;

// At most this many bytes of text per answer, with room kept for the packet header.
inline constexpr int kHostListTextRoom = 16384;

// The answer to a request starting at the host with that position of the name index. Lines stop
// before the text would reach the room; the next start (also given to nextStart when not null) is 0
// when the list ends with this answer.
std::string BuildHostListText(const CBuddyList& list, int start, int* nextStart = nullptr);

// One host line as read: names cut to 49 characters, option bits without their low byte, address
// and port as stored (network order).
struct HostListLine {
    char userName[50] = {};
    char hostName[50] = {};
    DWORD optionBits = 0;
    DWORD address = 0;
    DWORD port = 0;
    char displayName[50] = {};
    char peerGroup[50] = {};
};

struct HostListAnswer {
    int nextStart = 0;
    int count = 0;
    int linesRead = 0;  // complete lines, including those left out for a bad address
    std::vector<HostListLine> lines;
};

// TRUE for the network or broadcast address of a subnet of these interfaces: no host answers there.
bool IsSubnetNetworkOrBroadcast(DWORD address, const std::vector<NetInterface>& interfaces);

// Reads an answer body; FALSE when its header is incomplete. Reading stops at the first incomplete
// line. A line whose address is not a dotted IPv4 unicast address counts as read but is left out.
BOOL ParseHostListText(const char* body, HostListAnswer& answer);
