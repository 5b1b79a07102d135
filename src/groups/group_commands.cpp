// What the group commands share: the engine's objects, the host-list searches, notices and saving.
#include "groups/group_commands.h"

#include "common/settings.h"
#include "common/settings_keys.h"
#include "groups/member_names.h"
#include "net/buddy_list.h"
#include "net/packet.h"

#include <cstring>

namespace {

constexpr int kGroupNoticeLifetimeIndex = 7;  // InfoDelayTime8

}  // namespace

CGroupCommands::CGroupCommands(const GroupEngineContext& engine, GroupStore& store, GroupViewsPort& views)
    : m_engine(engine), m_store(store), m_views(views)
{
}

CMsgManager* CGroupCommands::Manager() const
{
    return m_engine.manager;
}

const CSettings* CGroupCommands::Settings() const
{
    return m_engine.settings;
}

LocalIdentity CGroupCommands::Own() const
{
    // Without an identity callback the result is a default LocalIdentity. The callback is asked on
    // every call, so a changed name or address takes effect at once.
    return m_engine.local ? m_engine.local() : LocalIdentity{};
}

std::string CGroupCommands::LocalMemberKey() const
{
    return Own().macText;
}

void CGroupCommands::SaveGroups(BOOL inXmlMode)
{
    if (m_engine.saveGroupRooms) m_engine.saveGroupRooms(inXmlMode);
}

void CGroupCommands::ShowMemberCount(DWORD groupId)
{
    const GroupRecord* record = m_store.Find(groupId);
    GroupWindowView* window = m_views.FindGroupWindow(groupId);
    // Does nothing unless the room is stored and its window is open, so callers need not check
    // either first.
    if (record != nullptr && window != nullptr) window->SetMemberCount(record->memberCount);
}

std::string CGroupCommands::NamedMember(std::string_view text) const
{
    // The text helper splits out the key and calls back for its name, which is looked up with the
    // hosts, settings and local identity of this moment.
    return NamedMemberText(text, [this](std::string_view key) {
        return KnownMemberName(m_engine.hosts, Settings(), Own(), key);
    });
}

BuddyRecord* CGroupCommands::FindBuddyAt(DWORD address) const
{
    return m_engine.hosts.FindFirstAt(address);
}

std::vector<BuddyRecord*> CGroupCommands::AllMemberBuddies(const std::string& memberKey) const
{
    std::vector<BuddyRecord*> found;
    const CBuddyList& list = m_engine.hosts;
    for (int i = 0; i < list.GetCount(); ++i) {
        BuddyRecord* buddy = list.GetAt(i);
        // One key may be listed at several addresses, so the scan goes on after a match. Entries
        // with extension level 0 are passed over even if their key matches. The pointers still
        // belong to the host list.
        if (buddy != nullptr && buddy->extensionLevel != 0 && RecordText(buddy->identity) == memberKey)
            found.push_back(buddy);
    }
    return found;
}

BuddyRecord* CGroupCommands::FindMemberBuddy(const std::string& memberKey) const
{
    const std::vector<BuddyRecord*> found = AllMemberBuddies(memberKey);
    return found.empty() ? nullptr : found.front();
}

void CGroupCommands::AddNotice(const std::string& title, const std::string& text, const std::string& link,
                               int lifetime, const HostId& source)
{
    m_views.AddGroupNotice(GroupNotice{title, text, link, lifetime, source});
}

int CGroupCommands::GroupNoticeLifetime() const
{
    return Settings() != nullptr ? Settings()->InfoDelayTime[kGroupNoticeLifetimeIndex] : 0;
}

bool CGroupCommands::FromSelf(const MsgPacket& packet) const
{
    // Address and key must both match: another machine repeating the local key, or another key at
    // the local address, is not taken as self. Without a manager no packet counts as local.
    return Manager() != nullptr && packet.address == Own().address &&
           RecordText(packet.macText) == LocalMemberKey();
}

std::vector<DWORD> CGroupCommands::ListedAt(const std::string& memberKey) const
{
    std::vector<DWORD> listedAt;
    for (const BuddyRecord* buddy : AllMemberBuddies(memberKey)) listedAt.push_back(buddy->address);
    return listedAt;
}

bool CGroupCommands::SpeaksAsItsKey(const MsgPacket& packet) const
{
    // Local packets skip the trust table; the others are judged by key, source address and the
    // addresses where the host list shows that key.
    if (FromSelf(packet)) return true;
    const std::string memberKey = RecordText(packet.macText);
    return m_store.m_trust.SpeaksAs(memberKey, packet.address, ListedAt(memberKey));
}

bool CGroupCommands::FromMember(DWORD groupId, const MsgPacket& packet) const
{
    const std::string memberKey = RecordText(packet.macText);
    // Membership is tested before the address, so a trusted key that is not in this room is still
    // refused.
    if (!m_store.IsMember(groupId, memberKey)) return false;
    return FromSelf(packet) || m_store.m_trust.TiedAt(memberKey, packet.address, ListedAt(memberKey));
}

bool CGroupCommands::FromOwner(const GroupRecord& record, const MsgPacket& packet) const
{
    const std::string memberKey = RecordText(packet.macText);
    // An empty key is refused first; otherwise a packet without a key would match a record whose
    // owner key is empty.
    if (memberKey.empty() || memberKey != OwnerMemberKey(record)) return false;
    // Stricter than the member check: the key must be vouched for at this address, and host-list
    // entries are not consulted.
    return FromSelf(packet) || m_store.m_trust.VouchedAt(memberKey, packet.address);
}

void CGroupCommands::Admit(DWORD groupId, const std::string& memberKey, DWORD address)
{
    // The tie is what remembers the address, as adding the member does not use it. The flags that
    // follow add an absent member and leave a present one without a refresh.
    m_store.m_trust.Tie(memberKey, address, KeyTie::kShown);
    AddGroupMember(groupId, memberKey, TRUE, FALSE, address);
}
