#pragma once
// How a buddy record gets its identity text and the names and group the user gave that identity.
#include "net/buddy_record.h"
#include "platform/net_interfaces.h"
#include "platform/win_types.h"

#include <cstdint>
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

// A memo name or memo group holds for the host at the address where the user gave it or last wrote
// to it, never for whoever announces the identity: every host sends its MAC text in each entry.
// An entry stored before addresses were kept holds nowhere until the user writes to a host announcing
// its identity (or files one), or until this machine's ARP cache shows that identity as the hardware
// address behind a host's address: a copier that shows up first must not take it.
enum class MemoStanding : std::uint8_t {
    kNone,    // the user gave the identity no memo name or group
    kHolds,   // it did, at this record's address
    kClaims,  // it did, but the record announces the identity from elsewhere: at most listed
};
MemoStanding MemoStandingOf(const BuddyRecord& buddy, const CSettings& settings);
// Whether the user filed the buddy: gave its identity a memo name or group that holds at its address.
bool HasMemoEntry(const BuddyRecord& buddy, const CSettings& settings);
// The address (network order) the identity's memo entries hold at; 0 for none.
DWORD MemoAddress(const CSettings& settings, const std::string& identity);
// The user filed the buddy or wrote to it: its identity's memo entries hold at its address from now
// on. holder: the record listed at the address they held at, if any; where both keys are known and
// differ, the writer is not that buddy and the entries stay. True when the address moved.
bool BindMemoEntries(const BuddyRecord& buddy, const BuddyRecord* holder, CSettings& settings);
// Whether the buddy announces an identity whose memo entries were stored without an address.
bool ClaimsUnplacedMemoEntries(const BuddyRecord& buddy, const CSettings& settings);
// Such entries hold from now on at the buddy's address when the ARP cache gives that address the
// identity as its hardware address, which a peer elsewhere cannot announce. True when they were placed.
bool PlaceMemoEntriesByHardwareAddress(const BuddyRecord& buddy, CSettings& settings,
                                       const std::vector<ArpEntry>& arpCache);

// The memo name and memo group become the display name and local group of a buddy they hold for; one
// that merely claims them shows its own announced name and group.
void ApplyMemoEntries(BuddyRecord& buddy, const CSettings& settings);
// A buddy without identity text gets one, with the memo name and group the user gave that identity.
void ResolveMissingIdentity(BuddyRecord& buddy, const CSettings& settings,
                            const std::vector<ArpEntry>& arpCache);

// After a record is filled: "自己" for this computer, the memo name (keeping an absence title), then
// the memo group or else the first address-range group that holds the peer's address.
void ApplyMemoNamesAndGroups(BuddyRecord& record, const CSettings& settings, DWORD command,
                             const char* nickname, DWORD localAddress);
