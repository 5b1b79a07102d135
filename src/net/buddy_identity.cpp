/*
 * Settles who a peer is and whether the user's marks count for it. The identity text comes from
 * the ARP cache or else from a user key, and the memo maps in the settings are keyed by it.
 * MemoStandingOf compares the stored place with the record's address and port; its verdict decides
 * in the two Apply functions whether memo name and group are shown, so the identity must be filled
 * in before they run. Only MarkHostAt and ForgetUnmarkedPlaces change the settings.
 */
#include "net/buddy_identity.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/buddy_list.h"
#include "net/local_address.h"
#include "net/message_commands.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// The port every client uses unless told otherwise: where an entry stored without a port holds.
constexpr long kUsualPort = 2425;

// The buddy group that an address-range entry names, when its range holds the address.
const char* RangeGroupFor(const CSettings& settings, DWORD address)
{
    // The peer's address is in network order, while the group bounds are compared as plain
    // numbers, so it is converted first.
    const DWORD hostOrder = ntohl(address);
    for (const auto& [name, indexText] : settings.rangeGroupNameIndex) {
        const int index = std::atoi(indexText.c_str());
        // Text that is not a number gives 0 from atoi and is skipped together with index 0 and
        // indexes past the end.
        if (index < 1 || index >= static_cast<int>(settings.MemberGroups.size())) continue;
        const BuddyGroupRecord& group = settings.MemberGroups[index];
        if (group.ipFrom == 0 || group.ipTo == 0) continue;
        // The bounds may be stored in either order. A bound of 0 counts as unset, so such a group
        // never matches.
        const DWORD low = std::min(group.ipFrom, group.ipTo);
        const DWORD high = std::max(group.ipFrom, group.ipTo);
        if (hostOrder >= low && hostOrder <= high) return group.name;
    }
    return nullptr;
}

}  // namespace

std::string ResolvePeerIdentity(const HostId& host, const CSettings* settings,
                                const std::vector<ArpEntry>& arpCache)
{
    std::string mac = FindPeerMacText(host.address, arpCache);
    if (!mac.empty()) return mac;
    const std::string mode = settings != nullptr ? settings->GetMacStryle_STR : "43";
    return BuildUserKey(host.address, host.userName, host.hostName, mode);
}

std::string ResolveIdentityByAddress(const HostId& host, const CSettings& settings,
                                     const std::vector<ArpEntry>& arpCache)
{
    // The empty cache offers no MAC entry to match, so hosts in the broadcast list go on to the
    // user key. It is static because both branches must yield a reference to a living vector.
    static const std::vector<ArpEntry> kNoCache;
    const bool acrossSubnets = settings.broadcastAddresses.count(host.address) != 0;
    return ResolvePeerIdentity(host, &settings, acrossSubnets ? kNoCache : arpCache);
}

void ResolveMissingIdentity(BuddyRecord& buddy, const CSettings& settings,
                            const std::vector<ArpEntry>& arpCache)
{
    // A record that already has an identity is left wholly alone, its name and group included.
    if (buddy.identity[0] != '\0') return;
    const std::string identity = ResolveIdentityByAddress(buddy, settings, arpCache);
    CopyStringN(buddy.identity, identity.c_str(), sizeof buddy.identity);
    // This must follow the copy, because the memo entries are looked up by the identity just
    // stored.
    ApplyMemoEntries(buddy, settings);
}

MemoPlace MemoPlaceOf(const CSettings& settings, const std::string& identity)
{
    MemoPlace place;
    const auto address = settings.memoAddresses.find(identity);
    in_addr parsed{};
    // A missing or unparsable address returns the default place with address 0, for which Is() is
    // false for every host.
    if (address == settings.memoAddresses.end() || inet_pton(AF_INET, address->second.c_str(), &parsed) != 1)
        return place;
    place.address = parsed.s_addr;
    const auto port = settings.memoPorts.find(identity);
    // A missing, non-numeric or out-of-range port falls back to the usual one: "70000" gives 2425,
    // "3000" stays 3000. The value is kept in network order, as Is() compares it with the host's
    // port in that form.
    const long number = port != settings.memoPorts.end() ? std::strtol(port->second.c_str(), nullptr, 10) : 0;
    place.port = htons(static_cast<std::uint16_t>(number > 0 && number <= 0xFFFF ? number : kUsualPort));
    return place;
}

MemoPlace FormerPlaceOf(const CSettings& settings, const std::string& identity)
{
    MemoPlace place;
    const auto former = settings.memoFormerPlaces.find(identity);
    if (former == settings.memoFormerPlaces.end()) return place;
    // The text is split at its last colon into address and port. Unlike MemoPlaceOf, a bad port
    // here makes the whole place count as nowhere instead of falling back to the usual port.
    const std::size_t colon = former->second.rfind(':');
    in_addr parsed{};
    if (colon == std::string::npos || inet_pton(AF_INET, former->second.substr(0, colon).c_str(), &parsed) != 1)
        return place;
    const long number = std::strtol(former->second.c_str() + colon + 1, nullptr, 10);
    if (number <= 0 || number > 0xFFFF) return place;
    place.address = parsed.s_addr;
    place.port = htons(static_cast<std::uint16_t>(number));
    return place;
}

std::string PlaceText(DWORD address, DWORD port)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr at{};
    at.s_addr = address;
    inet_ntop(AF_INET, &at, text, sizeof text);
    // Only the low 16 bits of the port field hold the port, in network order.
    return std::string(text) + ":" + std::to_string(ntohs(static_cast<std::uint16_t>(port & 0xFFFF)));
}

MemoStanding MemoStandingOf(const BuddyRecord& buddy, const CSettings& settings)
{
    const std::string identity(FixedFieldText(buddy.identity));
    // Either a memo name or a memo group is enough to make the identity marked.
    if (identity.empty() ||
        (settings.memoNickNames.count(identity) == 0 && settings.memoGroupNames.count(identity) == 0))
        return MemoStanding::kNone;
    // A mark stored without a usable address matches no host, so every host announcing that
    // identity comes out as a claimant.
    return MemoPlaceOf(settings, identity).Is(buddy) ? MemoStanding::kHolds : MemoStanding::kClaims;
}

bool HasMemoEntry(const BuddyRecord& buddy, const CSettings& settings)
{
    return MemoStandingOf(buddy, settings) == MemoStanding::kHolds;
}

void MarkHostAt(const HostId& host, const std::string& identity, CSettings& settings)
{
    // An empty key would be one entry shared by all hosts without an identity.
    if (identity.empty()) return;
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{};
    address.s_addr = host.address;
    inet_ntop(AF_INET, &address, text, sizeof text);
    // Address and port are replaced together, so an old port never stays beside a new address.
    // Both are stored as the text that MemoPlaceOf parses back.
    settings.memoAddresses[identity] = text;
    settings.memoPorts[identity] = std::to_string(ntohs(static_cast<std::uint16_t>(host.port & 0xFFFF)));
}

void ForgetUnmarkedPlaces(CSettings& settings)
{
    // The place stays as long as one of the two memo entries remains, so removing only the name of
    // a host that is also filed in a group keeps its mark working.
    const auto unmarked = [&settings](const auto& entry) {
        return settings.memoNickNames.count(entry.first) == 0 && settings.memoGroupNames.count(entry.first) == 0;
    };
    for (KeyedTexts* known : {&settings.memoAddresses, &settings.memoPorts, &settings.memoKeys,
                              &settings.memoLastHeard, &settings.memoFormerPlaces})
        std::erase_if(*known, unmarked);
}

BuddyRecord* ListedAnnouncing(const CBuddyList& hosts, DWORD address, DWORD port, const std::string& identity)
{
    if (address == 0) return nullptr;
    HostId at;
    at.address = address;
    at.port = port;
    BuddyRecord* listed = hosts.FindByAddress(&at);
    // Being listed at the place is not enough: another host may be using that address and port
    // now, so the announced identity has to match as well.
    return listed != nullptr && FixedFieldText(listed->identity) == identity ? listed : nullptr;
}

BuddyRecord* FindHostOfIdentity(const CBuddyList& hosts, const CSettings* settings, const std::string& identity,
                                const HostId* place)
{
    // The order matters: the place where the user met the host wins over the mark, and the mark
    // over the plain scan, which would take whichever host sorts first by name.
    if (place != nullptr)
        if (BuddyRecord* met = ListedAnnouncing(hosts, place->address, place->port, identity)) return met;
    if (settings != nullptr) {
        const MemoPlace mark = MemoPlaceOf(*settings, identity);
        if (BuddyRecord* holder = ListedAnnouncing(hosts, mark.address, mark.port, identity)) return holder;
    }
    // GetAt returns null past the last record, which ends the loop.
    for (int position = 0; BuddyRecord* buddy = hosts.GetAt(position); ++position)
        if (FixedFieldText(buddy->identity) == identity) return buddy;
    return nullptr;
}

MoveHint LikelyMoveOf(const BuddyRecord& claimant, const CSettings& settings, bool holderLeft,
                      const std::vector<ArpEntry>& arpCache)
{
    // Past this point the identity is known to be marked, so address 0 below means a mark without
    // a place, not a missing mark.
    if (MemoStandingOf(claimant, settings) != MemoStanding::kClaims) return MoveHint::kNone;
    const std::string identity(FixedFieldText(claimant.identity));
    if (MemoPlaceOf(settings, identity).address == 0) return MoveHint::kUnplaced;
    // The first matching reason is returned, so a claimant at the former place gives kFormerPlace
    // even when the holder has left.
    if (FormerPlaceOf(settings, identity).Is(claimant)) return MoveHint::kFormerPlace;
    if (holderLeft) return MoveHint::kHolderGone;
    const std::string hardware = FindPeerMacText(claimant.address, arpCache);
    // Case is ignored because the same hexadecimal digits may be written in either case.
    if (!hardware.empty() && strcasecmp(hardware.c_str(), identity.c_str()) == 0) return MoveHint::kHardwareAddress;
    return MoveHint::kNone;
}

std::string MarkedNameOf(const CSettings& settings, const std::string& identity)
{
    if (const auto name = settings.memoNickNames.find(identity); name != settings.memoNickNames.end())
        return name->second;
    if (const auto group = settings.memoGroupNames.find(identity); group != settings.memoGroupNames.end())
        return group->second + "的 " + identity;
    return identity;
}

std::string AsBuddy(const std::string& name)
{
    static const std::string kBuddy = "好友";
    return name.starts_with(kBuddy) ? name : kBuddy + name;
}

std::string ClaimSign(const BuddyRecord& buddy, const CSettings& settings)
{
    if (MemoStandingOf(buddy, settings) != MemoStanding::kClaims) return {};
    return "自称" + AsBuddy(MarkedNameOf(settings, std::string(FixedFieldText(buddy.identity))));
}

void ApplyMemoEntries(BuddyRecord& buddy, const CSettings& settings)
{
    const MemoStanding standing = MemoStandingOf(buddy, settings);
    if (standing == MemoStanding::kNone) return;
    const std::string identity(FixedFieldText(buddy.identity));
    const auto memoName = settings.memoNickNames.find(identity);
    const auto memoGroup = settings.memoGroupNames.find(identity);
    if (standing == MemoStanding::kClaims) {
        // The entries moved elsewhere (the user moved, renamed or filed the mark there): this record
        // shows what it announced again, whatever name or group the mark had before.
        CopyStringN(buddy.displayName, buddy.announcedNickname, sizeof buddy.displayName);
        // This computer's own record keeps its group; any other falls back to its range group, or
        // to kMyFriendsGroup when no range holds the address.
        if (std::strcmp(buddy.localGroup, kSelfGroup) != 0) {
            const char* group = RangeGroupFor(settings, buddy.address);
            CopyStringN(buddy.localGroup, group != nullptr ? group : kMyFriendsGroup,
                        sizeof buddy.localGroup);
        }
        return;
    }
    // Name and group are independent: one without a memo entry leaves its field as it was.
    if (memoName != settings.memoNickNames.end())
        CopyStringN(buddy.displayName, memoName->second.c_str(), sizeof buddy.displayName);
    if (memoGroup != settings.memoGroupNames.end())
        CopyStringN(buddy.localGroup, memoGroup->second.c_str(), sizeof buddy.localGroup);
}

void ApplyMemoNamesAndGroups(BuddyRecord& record, const CSettings& settings, DWORD command,
                             const char* nickname, DWORD localAddress)
{
    // A host that merely claims the identity's entries keeps its own name and group.
    const bool holds = MemoStandingOf(record, settings) == MemoStanding::kHolds;
    // For a host that does not hold the mark the text stays empty, which switches off both memo
    // lookups below.
    const std::string identity = holds ? std::string(FixedFieldText(record.identity)) : std::string();
    const bool hasMemoGroup = !identity.empty() && settings.memoGroupNames.count(identity) != 0;
    bool filedAsSelf = false;
    // A memo group takes precedence over the self group, and the self group is used only when the
    // settings list it.
    if (record.address == localAddress && !hasMemoGroup && settings.groupNameIndex.count(kSelfGroup) != 0) {
        CopyStringN(record.localGroup, kSelfGroup, sizeof record.localGroup);
        filedAsSelf = true;
    }

    if (!identity.empty()) {
        const auto memoName = settings.memoNickNames.find(identity);
        if (memoName != settings.memoNickNames.end()) {
            std::string name = memoName->second;
            // The absence title is taken from the last '[' to the end of the nickname. With the
            // absence option set, "Ann[away]" and the memo name "Sis" give "Sis[away]". A nickname
            // that starts with its only '[' has no title, and one that would not fit the field is
            // left off whole instead of being cut.
            const char* title = std::strrchr(nickname, '[');
            if ((command & kOptionAbsence) != 0 && title != nullptr && title > nickname &&
                name.size() + std::strlen(title) < sizeof record.displayName)
                name += title;
            CopyStringN(record.displayName, name.c_str(), sizeof record.displayName);
        }
    }

    if (hasMemoGroup) {
        CopyStringN(record.localGroup, settings.memoGroupNames.at(identity).c_str(),
                    sizeof record.localGroup);
    } else if (!filedAsSelf) {
        // When no range holds the address, the group the record already had stays.
        if (const char* group = RangeGroupFor(settings, record.address))
            CopyStringN(record.localGroup, group, sizeof record.localGroup);
    }
}
