#include "net/buddy_identity.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/local_address.h"
#include "net/message_commands.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// The buddy group that an address-range entry names, when its range holds the address.
const char* RangeGroupFor(const CSettings& settings, DWORD address)
{
    const DWORD hostOrder = ntohl(address);
    for (const auto& [name, indexText] : settings.rangeGroupNameIndex) {
        const int index = std::atoi(indexText.c_str());
        if (index < 1 || index >= static_cast<int>(settings.MemberGroups.size())) continue;
        const BuddyGroupRecord& group = settings.MemberGroups[index];
        if (group.ipFrom == 0 || group.ipTo == 0) continue;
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
    static const std::vector<ArpEntry> kNoCache;
    const bool acrossSubnets = settings.broadcastAddresses.count(host.address) != 0;
    return ResolvePeerIdentity(host, &settings, acrossSubnets ? kNoCache : arpCache);
}

void ResolveMissingIdentity(BuddyRecord& buddy, const CSettings& settings,
                            const std::vector<ArpEntry>& arpCache)
{
    if (buddy.identity[0] != '\0') return;
    const std::string identity = ResolveIdentityByAddress(buddy, settings, arpCache);
    CopyStringN(buddy.identity, identity.c_str(), sizeof buddy.identity);
    ApplyMemoEntries(buddy, settings);
}

DWORD MemoAddress(const CSettings& settings, const std::string& identity)
{
    const auto found = settings.memoAddresses.find(identity);
    in_addr address{};
    if (found == settings.memoAddresses.end() || inet_pton(AF_INET, found->second.c_str(), &address) != 1)
        return 0;
    return address.s_addr;
}

MemoStanding MemoStandingOf(const BuddyRecord& buddy, const CSettings& settings)
{
    const std::string identity(FixedFieldText(buddy.identity));
    if (identity.empty() ||
        (settings.memoNickNames.count(identity) == 0 && settings.memoGroupNames.count(identity) == 0))
        return MemoStanding::kNone;
    const DWORD holdsAt = MemoAddress(settings, identity);
    return holdsAt != 0 && holdsAt == buddy.address ? MemoStanding::kHolds : MemoStanding::kClaims;
}

bool HasMemoEntry(const BuddyRecord& buddy, const CSettings& settings)
{
    return MemoStandingOf(buddy, settings) == MemoStanding::kHolds;
}

bool BindMemoEntries(const BuddyRecord& buddy, const BuddyRecord* holder, CSettings& settings)
{
    if (MemoStandingOf(buddy, settings) != MemoStanding::kClaims) return false;
    if (holder != nullptr && holder->peerModulus != nullptr && buddy.peerModulus != nullptr &&
        (holder->peerModulusLength != buddy.peerModulusLength || holder->peerExponent != buddy.peerExponent ||
         std::memcmp(holder->peerModulus, buddy.peerModulus,
                     static_cast<std::size_t>(buddy.peerModulusLength)) != 0))
        return false;
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{};
    address.s_addr = buddy.address;
    inet_ntop(AF_INET, &address, text, sizeof text);
    settings.memoAddresses[std::string(FixedFieldText(buddy.identity))] = text;
    return true;
}

bool ClaimsUnplacedMemoEntries(const BuddyRecord& buddy, const CSettings& settings)
{
    return MemoStandingOf(buddy, settings) == MemoStanding::kClaims &&
           settings.memoAddresses.count(std::string(FixedFieldText(buddy.identity))) == 0;
}

bool PlaceMemoEntriesByHardwareAddress(const BuddyRecord& buddy, CSettings& settings,
                                       const std::vector<ArpEntry>& arpCache)
{
    if (!ClaimsUnplacedMemoEntries(buddy, settings)) return false;
    const std::string hardware = FindPeerMacText(buddy.address, arpCache);
    const std::string identity(FixedFieldText(buddy.identity));
    if (hardware.empty() || strcasecmp(hardware.c_str(), identity.c_str()) != 0) return false;
    return BindMemoEntries(buddy, nullptr, settings);
}

void ApplyMemoEntries(BuddyRecord& buddy, const CSettings& settings)
{
    const MemoStanding standing = MemoStandingOf(buddy, settings);
    if (standing == MemoStanding::kNone) return;
    const std::string identity(FixedFieldText(buddy.identity));
    const auto memoName = settings.memoNickNames.find(identity);
    const auto memoGroup = settings.memoGroupNames.find(identity);
    if (standing == MemoStanding::kClaims) {
        // The entries moved to the buddy's new address: this record shows what it announced again.
        if (memoName != settings.memoNickNames.end() && memoName->second == FixedFieldText(buddy.displayName))
            CopyStringN(buddy.displayName, buddy.announcedNickname, sizeof buddy.displayName);
        if (memoGroup != settings.memoGroupNames.end() &&
            memoGroup->second == FixedFieldText(buddy.localGroup)) {
            const char* group = RangeGroupFor(settings, buddy.address);
            CopyStringN(buddy.localGroup, group != nullptr ? group : kMyFriendsGroup,
                        sizeof buddy.localGroup);
        }
        return;
    }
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
    const std::string identity = holds ? std::string(FixedFieldText(record.identity)) : std::string();
    const bool hasMemoGroup = !identity.empty() && settings.memoGroupNames.count(identity) != 0;
    bool filedAsSelf = false;
    if (record.address == localAddress && !hasMemoGroup && settings.groupNameIndex.count(kSelfGroup) != 0) {
        CopyStringN(record.localGroup, kSelfGroup, sizeof record.localGroup);
        filedAsSelf = true;
    }

    if (!identity.empty()) {
        const auto memoName = settings.memoNickNames.find(identity);
        if (memoName != settings.memoNickNames.end()) {
            std::string name = memoName->second;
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
        if (const char* group = RangeGroupFor(settings, record.address))
            CopyStringN(record.localGroup, group, sizeof record.localGroup);
    }
}
