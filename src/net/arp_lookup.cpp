/*
 * Scans the ARP entries in the order read and formats the first usable one for the address.
 */
#include "net/arp_lookup.h"

#include "platform/net_interfaces.h"

#include <cstdio>

std::string LookUpNeighbourMac(DWORD address)
{
    for (const ArpEntry& entry : ReadArpCache()) {
        if (entry.address != address || IsZeroMac(entry.mac)) continue;
        // Twelve digits and the terminator take 13 of the 16 bytes.
        char text[16];
        std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", entry.mac[0], entry.mac[1], entry.mac[2],
                      entry.mac[3], entry.mac[4], entry.mac[5]);
        return text;
    }
    return {};
}
