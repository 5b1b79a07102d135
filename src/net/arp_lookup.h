#pragma once
// The hardware address of a neighbour, as the system's ARP table knows it.
#include "platform/win_types.h"

#include <string>

// The MAC text (12 upper-case hexadecimal digits) of the address (network order), or "" when the
// ARP table has no complete entry for it.
std::string LookUpNeighbourMac(DWORD address);
