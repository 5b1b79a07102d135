#pragma once
// How a buddy record gets its identity text and the names and group the user gave that identity.
#include "net/buddy_record.h"
#include "platform/net_interfaces.h"
#include "platform/win_types.h"

#include <cstdint>
#include <string>
#include <vector>

class CBuddyList;
class CSettings;

// The identity of a peer whose header brings no MAC text: its MAC address from the ARP cache, else
// its user key (the settings' key mode, "43" without settings).
std::string ResolvePeerIdentity(const HostId& host, const CSettings* settings,
                                const std::vector<ArpEntry>& arpCache);
// The same for a sender that the identity pass or the packet filter looks at: a host listed in the
// broadcast list is reached across subnets, where the ARP cache would name a router, so it gets its key.
std::string ResolveIdentityByAddress(const HostId& host, const CSettings& settings,
                                     const std::vector<ArpEntry>& arpCache);

// Who a peer is. A mark (memo name or memo group, and the favours of its group) is given and moved
// only by the user: it holds for the host at the address and port where the user gave it (kept in the
// settings' memoAddresses and memoPorts), never for whoever announces the identity, since every host
// sends its MAC text in each entry; writing to a host never moves it. A host announcing a marked
// identity anywhere else claims it: it shows its own name with a sign, gets none of the favours and
// every restriction. An entry stored without a port holds at the usual port; one stored without an
// address holds nowhere until the user files a host or moves the mark to one. The marks the user gives
// without a memo entry (writing to a host, sharing a room) are UserMarks (net/user_marks.h).
enum class MemoStanding : std::uint8_t {
    kNone,    // the user gave the identity no memo name or group
    kHolds,   // it did, at this record's address and port
    kClaims,  // it did, but the record announces the identity from elsewhere: a claimant
};
MemoStanding MemoStandingOf(const BuddyRecord& buddy, const CSettings& settings);
// Whether the user filed the buddy: gave its identity a memo name or group that holds at its address.
bool HasMemoEntry(const BuddyRecord& buddy, const CSettings& settings);
// Where the identity's memo entries hold: address and port in network order; address 0 for nowhere.
struct MemoPlace {
    DWORD address = 0;
    DWORD port = 0;
    bool Is(const HostId& host) const { return address != 0 && address == host.address && port == (host.port & 0xFFFF); }
};
MemoPlace MemoPlaceOf(const CSettings& settings, const std::string& identity);
// Where the user last moved the identity's mark from (memoFormerPlaces); address 0 for nowhere.
MemoPlace FormerPlaceOf(const CSettings& settings, const std::string& identity);
// "198.18.0.5:2425"
std::string PlaceText(DWORD address, DWORD port);
// The user filed the host or gave it a memo name, or moved the mark to it: its identity's memo
// entries hold at its address and port from now on.
void MarkHostAt(const HostId& host, const std::string& identity, CSettings& settings);
// The entries of an identity the user no longer marks lose their place too.
void ForgetUnmarkedPlaces(CSettings& settings);

// The host listed at the address and port when it announces identity there; nullptr for address 0.
BuddyRecord* ListedAnnouncing(const CBuddyList& hosts, DWORD address, DWORD port, const std::string& identity);
// The listed host the user means when acting on an identity (a recent contact, a ticked member, its
// information): the one at place (where the user met it), else at the identity's mark, when it
// announces the identity there; only where neither holds it, the first host that announces it, which
// may be a claimant listed before the buddy.
BuddyRecord* FindHostOfIdentity(const CBuddyList& hosts, const CSettings* settings, const std::string& identity,
                                const HostId* place = nullptr);

// Why the program thinks a claimant may be the buddy itself, come back elsewhere; it offers the move
// to the user and decides nothing.
enum class MoveHint : std::uint8_t {
    kNone,
    kUnplaced,         // the entries were stored without an address
    kHolderGone,       // nobody answers where the mark holds
    kHardwareAddress,  // this machine's ARP cache shows the identity as the claimant's hardware address
    kFormerPlace,      // the claimant speaks where the user moved the mark from: a move back
};
// holderLeft: the host where the mark holds left in this run (or was dropped for its silence) and has
// not come back; a list still filling after the start says nothing of who left. The ARP cache is read
// only when the other hints fail, and may be empty.
MoveHint LikelyMoveOf(const BuddyRecord& claimant, const CSettings& settings, bool holderLeft,
                      const std::vector<ArpEntry>& arpCache);
// The sign a claimant carries beside its own name (tree, chat caption, notices): "自称好友<memo name>";
// empty for every other host.
std::string ClaimSign(const BuddyRecord& buddy, const CSettings& settings);
// The name the user gave the identity: its memo name, else its memo group, else the identity.
std::string MarkedNameOf(const CSettings& settings, const std::string& identity);
// "好友" and the name, once: a memo name that begins with it is not given it twice.
std::string AsBuddy(const std::string& name);

// The memo name and memo group become the display name and local group of a buddy they hold for; one
// that merely claims them shows its own announced name and its address range's group.
void ApplyMemoEntries(BuddyRecord& buddy, const CSettings& settings);
// A buddy without identity text gets one, with the memo name and group the user gave that identity.
void ResolveMissingIdentity(BuddyRecord& buddy, const CSettings& settings,
                            const std::vector<ArpEntry>& arpCache);

// After a record is filled: "自己" for this computer, the memo name (keeping an absence title), then
// the memo group or else the first address-range group that holds the peer's address.
void ApplyMemoNamesAndGroups(BuddyRecord& record, const CSettings& settings, DWORD command,
                             const char* nickname, DWORD localAddress);
