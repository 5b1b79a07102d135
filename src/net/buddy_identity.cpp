#include "net/buddy_identity.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/local_address.h"
#include "net/message_commands.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>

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

void ApplyMemoEntries(BuddyRecord& buddy, const CSettings& settings)
{
    const std::string identity(FixedFieldText(buddy.identity));
    const auto memoName = settings.memoNickNames.find(identity);
    if (memoName != settings.memoNickNames.end())
        CopyStringN(buddy.displayName, memoName->second.c_str(), sizeof buddy.displayName);
    const auto memoGroup = settings.memoGroupNames.find(identity);
    if (memoGroup != settings.memoGroupNames.end())
        CopyStringN(buddy.localGroup, memoGroup->second.c_str(), sizeof buddy.localGroup);
}

bool HasMemoEntry(const BuddyRecord& buddy, const CSettings& settings)
{
    const std::string identity(FixedFieldText(buddy.identity));
    return !identity.empty() && (settings.memoNickNames.count(identity) != 0 || settings.memoGroupNames.count(identity) != 0);
}

void ApplyMemoNamesAndGroups(BuddyRecord& record, const CSettings& settings, DWORD command,
                             const char* nickname, DWORD localAddress)
{
    const std::string identity = record.identity;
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
