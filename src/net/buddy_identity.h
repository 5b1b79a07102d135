#pragma once
// How a buddy record gets its identity text and the names and group the user gave that identity.
#include "net/buddy_record.h"
#include "platform/net_interfaces.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

class CSettings;

// The identity of a peer whose header brings no MAC text: its MAC address from the ARP cache, else
// its user key (the settings' key mode, "43" without settings).
std::string ResolvePeerIdentity(const HostId& host, const CSettings* settings,
                                const std::vector<ArpEntry>& arpCache);
// The same for a sender that the identity pass or the packet filter looks at: a host listed in the
// broadcast list is reached across subnets, where the ARP cache would name a router, so it gets its key.
std::string ResolveIdentityByAddress(const HostId& host, const CSettings& settings,
                                     const std::vector<ArpEntry>& arpCache);

// The memo name and memo group the user gave the buddy's identity become its display name and local
// group; a name or group the user gave none leaves the field as it is.
void ApplyMemoEntries(BuddyRecord& buddy, const CSettings& settings);
// Whether the user filed the buddy: gave its identity a memo name or a memo group.
bool HasMemoEntry(const BuddyRecord& buddy, const CSettings& settings);
// A buddy without identity text gets one, with the memo name and group the user gave that identity.
void ResolveMissingIdentity(BuddyRecord& buddy, const CSettings& settings,
                            const std::vector<ArpEntry>& arpCache);

// After a record is filled: "自己" for this computer, the memo name (keeping an absence title), then
// the memo group or else the first address-range group that holds the peer's address.
void ApplyMemoNamesAndGroups(BuddyRecord& record, const CSettings& settings, DWORD command,
                             const char* nickname, DWORD localAddress);
