// Creating, updating and deleting the buddy record of a peer that announced itself or left.
#include "common/date_time_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/buddy_identity.h"
#include "net/buddy_notice.h"
#include "net/chat_endpoint.h"
#include "net/engine/host_list_bounds.h"
#include "net/engine/msg_engine_class.h"
#include "net/host_display_text.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "platform/clock.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <string>

namespace {

// A change of absence, file attachment or encryption re-shows the buddy.
constexpr DWORD kReshowOptions = kOptionAbsence | IPMSG_FILEATTACHOPT | kOptionEncrypted;

// Makes the key of m_addressMap from the address alone, in decimal as stored; hosts on two ports
// of one address share an entry.
std::string AddressKey(DWORD address)
{
    return std::to_string(address);
}

// The peer group as records keep it: trailing white space removed, cut to the field.
std::string NormalisedGroup(const char* group)
{
    if (group == nullptr) return {};
    std::string text = group;
    // Only the end is trimmed: "Sales \r\n" becomes "Sales", while leading blanks stay. A group of
    // nothing but white space ends up empty, which the loop's first test allows for.
    while (!text.empty() && std::strchr(" \t\r\n\v\f", text.back()) != nullptr)
        text.pop_back();
    if (text.size() > 49) text.resize(49);
    return text;
}

// Gives the form of a nickname used both for storing and for comparing. If a 60-byte name were
// compared whole, it would differ from the 49 bytes in its record at each announcement and the
// buddy would be re-shown every time. A null name counts as empty.
std::string CutName(const char* name)
{
    std::string text = name != nullptr ? name : "";
    if (text.size() > 49) text.resize(49);
    return text;
}

// What a packet says of its sender, gathered so that listed and unlisted records are filled alike.
// It owns none of its texts: they must stay valid until FillRecord has copied them.
struct Announcement {
    DWORD command;
    const char* nickname;
    const char* group;
    int extensionLevel;
    int headIcon;
    DWORD status;
    char* macText;
    int headPictureLength;
    int personalPictureLength;
    const char* version;
};

// Overwrites the announced part of a record, whether new or already listed. It resets displayName
// to the announced nickname, so ApplyMemoNamesAndGroups has to run after it.
void FillRecord(BuddyRecord& record, const HostId& host, const Announcement& a)
{
    static_cast<HostId&>(record) = host;
    record.optionBits = a.command & ~kCommandMask;
    record.lastHeard = GetLocalUnixTime();
    record.level = kBuddyLevel;
    CopyStringN(record.displayName, CutName(a.nickname).c_str(), sizeof record.displayName);
    CopyStringN(record.announcedNickname, CutName(a.nickname).c_str(), sizeof record.announcedNickname);
    CopyStringN(record.peerGroup, NormalisedGroup(a.group).c_str(), sizeof record.peerGroup);
    record.extensionLevel = a.extensionLevel;
    record.headIcon = a.headIcon;
    record.announcedHeadIcon = a.headIcon;
    record.status = a.status;
    CopyStringN(record.identity, a.macText, sizeof record.identity);
    record.headPictureLength = a.headPictureLength;
    record.personalPictureLength = a.personalPictureLength;
    CopyStringN(record.version, a.version != nullptr ? a.version : "", sizeof record.version);
}

// A peer without a MAC text in its header: its identity is worked out and handed back to the caller.
void ResolveIdentityInto(BuddyRecord& record, const CSettings* settings, char* macText)
{
    const std::string identity = ResolvePeerIdentity(record, settings, ReadArpCacheFor(record.address));
    // The size of the caller's buffer is not passed in, so macText must have room for 16 bytes.
    CopyStringN(macText, identity.c_str(), 16);
    CopyStringN(record.identity, identity.c_str(), sizeof record.identity);
}

BOOL IsOwnHost(const HostId& host, const CMsgManager* manager)
{
    if (manager == nullptr) return FALSE;
    // Only the two names are filled in, without an address, which is why ClassOfListedHost tests
    // the address itself.
    HostId own;
    CopyStringN(own.userName, manager->m_userName, sizeof own.userName);
    CopyStringN(own.hostName, manager->m_hostName, sizeof own.hostName);
    return IsSameHostId(host, own);
}

}  // namespace

// Takes a host that is let in along one of three paths: a light update when nothing shown has
// changed, a refill and re-show when its name, group or shown options have, or a new record.
// macText must be a writable buffer of 16 bytes, because an identity worked out here is written
// back to it.
void CMsgEngine::AddOrUpdateBuddy(const HostId* host, DWORD command, const char* nickname, const char* group,
                                  int extensionLevel, int headIcon, DWORD status, char* macText,
                                  int headPictureLength, int personalPictureLength, const char* version)
{
    if (host == nullptr || macText == nullptr) return;
    if (nickname == nullptr) nickname = "";
    const Announcement a{command,        nickname,          group,
                         extensionLevel, headIcon,          status,
                         macText,        headPictureLength, personalPictureLength,
                         version};

    // Only an entry, an answer to one or an absence change counts as an announcement. A host
    // listed because of another command, as through AddMissingSender, stays without the announced
    // mark until it sends one of these.
    const DWORD kind = command & kCommandMask;
    const bool announcing = kind == kCommandBrEntry || kind == kCommandAnsEntry || kind == kCommandBrAbsence;
    // A plain header carries no identity and may be anyone's: it neither renames nor replaces a host
    // listed at its address and port that announced one.
    if (extensionLevel == 0)
        if (const BuddyRecord* listed = m_buddyList.FindByAddress(host); listed != nullptr && listed->extensionLevel != 0)
            return;
    // The lookup goes by the name index, so another user at a listed address gives null here and
    // is treated as a new host further down.
    BuddyRecord* buddy = m_buddyList.Find(kNameIndex, host);
    // A host the bounds refuse is not listed, nor kept as a dial-up host.
    if (buddy == nullptr && !MakeRoomForHost(*host, announcing)) return;

    // Dial-up hosts are kept once per address and port, and the user's own host is passed over.
    // DeleteBuddy takes the entry out again.
    if ((command & kCommandMask) == kCommandBrEntry && (command & kOptionDialUp) != 0 &&
        m_pSettings != nullptr && !IsOwnHost(*host, m_pMsgManager)) {
        auto& hosts = m_pSettings->dialUpHosts;
        const bool known = std::any_of(hosts.begin(), hosts.end(), [&](const DialUpHost& h) {
            return h.address == host->address && h.port == host->port;
        });
        if (!known) hosts.push_back(DialUpHost{host->address, host->port});
    }

    // The exclusive or leaves the option bits that differ, and the mask keeps those that show. A
    // peer that turns absence on or off therefore goes the long way, while a change in other
    // options alone does not.
    if (buddy != nullptr && ((buddy->optionBits ^ command) & kReshowOptions) == 0 &&
        CutName(nickname) == buddy->announcedNickname && NormalisedGroup(group) == buddy->peerGroup) {
        // A host listed earlier by a mere request may announce itself only now, so its class is
        // reported again once the mark is set.
        if (announcing && !buddy->announced) {
            buddy->announced = TRUE;
            m_hostRoom->Classed(*buddy, ClassOfListedHost(*buddy));
        }
        LightUpdateBuddy(buddy, a.command, headIcon, status, macText, headPictureLength,
                         personalPictureLength);
        return;
    }

    const BOOL isNew = buddy == nullptr;
    if (isNew) {
        // Another user now answers at this address and port: the old one has gone.
        if (BuddyRecord* previous = m_buddyList.FindByAddress(host)) {
            // Each step here still reads the old record, so DiscardBuddy has to come last.
            // m_hostRoom is not told of a departure, since the newcomer takes over the place at
            // this address and port.
            RemoveBuddyFromViews(previous, TRUE);
            m_buddyList.Remove(previous);
            m_addressMap.erase(AddressKey(previous->address));
            ReviewClaimsAfterLeaving(*previous);
            DiscardBuddy(previous);
        }
        buddy = new BuddyRecord;
    }
    FillRecord(*buddy, *host, a);
    if (announcing) buddy->announced = TRUE;
    // Must follow FillRecord: the identity is worked out from the record's address, and FillRecord
    // would overwrite it with the caller's text.
    if (extensionLevel == 0) ResolveIdentityInto(*buddy, m_pSettings, macText);
    if (m_pSettings != nullptr)
        ApplyMemoNamesAndGroups(*buddy, *m_pSettings, command, nickname,
                                m_pMsgManager != nullptr ? m_pMsgManager->m_localAddress : 0);

    if (!isNew) {
        m_hostRoom->Classed(*buddy, ClassOfListedHost(*buddy));
        m_hostRoom->Heard(*buddy);
        m_addressMap[AddressKey(buddy->address)] = buddy->identity;
        // The buddy is taken out and put back so that the views show it under its new name or
        // group. FALSE keeps this from showing an offline notice.
        RemoveBuddyFromViews(buddy, FALSE);
        Port().BuddyViews().AddBuddyToView(buddy, 0, 1, 1);
        Port().UpdateBuddyInGroupViews(buddy);
        // A known peer's new name or group reaches the caption, title line and side panel of its chat.
        RefreshPeerPanels(buddy);
        ReviewMarkClaim(*buddy);
        return;
    }
    // The list may refuse the record. It has not reached the views yet, so giving back the host's
    // room and discarding the record undoes the addition.
    if (!m_buddyList.Add(buddy)) {
        m_hostRoom->Left(*buddy);
        DiscardBuddy(buddy);
        return;
    }
    m_hostRoom->Classed(*buddy, ClassOfListedHost(*buddy));
    m_addressMap[AddressKey(buddy->address)] = buddy->identity;
    Port().BuddyViews().AddBuddyToView(buddy, 1, 1, 1);
    ReviewMarkClaim(*buddy);
}

BOOL CMsgEngine::MakeRoomForHost(const HostId& host, bool announcing)
{
    // Another user at a listed address and port takes that host's place.
    if (m_buddyList.FindByAddress(&host) != nullptr) return TRUE;
    SourceClass newcomer = ClassOfSource(host);
    // An announcement lifts a newcomer to kListed, but a marked one keeps its higher class.
    if (newcomer != SourceClass::kMarked && announcing) newcomer = SourceClass::kListed;
    const HostListRoom::Room room = m_hostRoom->Admit(host, newcomer);
    // The hosts that make room leave without an offline notice. One that is no longer listed gives
    // null, which DeleteBuddy ignores.
    for (const HostId& leaving : room.leaving)
        DeleteBuddy(m_buddyList.FindByAddress(&leaving), FALSE);
    return room.admitted ? TRUE : FALSE;
}

// Builds a full record for a sender without touching the list or the views. The record passes to
// the caller: DeleteBuddy does not release it, as the list does not hold it.
BuddyRecord* CMsgEngine::MakeUnlistedSender(const MsgPacket& packet)
{
    // Zeroed and filled with at most 15 bytes, so the text is terminated even when the packet's
    // field is full.
    char macText[16] = {};
    std::memcpy(macText, packet.macText, sizeof macText - 1);
    const Announcement a{packet.command,         packet.userName, "",     packet.extensionLevel,
                         packet.headIcon,        packet.status,   macText, packet.headPictureLength,
                         packet.personalPictureLength, packet.version};
    auto* sender = new BuddyRecord;
    FillRecord(*sender, packet, a);
    if (packet.extensionLevel == 0) ResolveIdentityInto(*sender, m_pSettings, macText);
    return sender;
}

SourceClass CMsgEngine::ClassOfListedHost(const HostId& host) const
{
    // The user's own record is kept only at this computer's addresses: its names are anyone's to send.
    const DWORD local = m_pMsgManager != nullptr ? m_pMsgManager->m_localAddress : 0;
    const BuddyRecord* listed = m_buddyList.FindByAddress(&host);
    // Both the user's own names and an address of this computer are needed. Loopback counts as
    // one, turned to network byte order because that is how records hold addresses.
    if (listed != nullptr && IsOwnHost(*listed, m_pMsgManager) &&
        (listed->address == local || listed->address == htonl(INADDR_LOOPBACK)))
        return SourceClass::kMarked;
    return ClassOfSource(host);
}

void CMsgEngine::RefreshPeerPanels(const BuddyRecord* buddy)
{
    Port().AnyChatWindow([buddy](ChatEndpoint& chat) {
        chat.RefreshPeerRecord(buddy);
        return FALSE;
    });
}

// Refreshes a listed record in place and leaves the buddy where it is in the buddy view. The
// caller has already found the name, group and shown options unchanged, so none of them is looked
// at here.
void CMsgEngine::LightUpdateBuddy(BuddyRecord* buddy, DWORD command, int headIcon, DWORD status,
                                  char* macText, int headPictureLength, int personalPictureLength)
{
    // The peer's icon number may be any value: compared without overflow.
    if (buddy->headIcon >= Port().HeadIconCount() - 1) buddy->headIcon = headIcon;
    buddy->announcedHeadIcon = headIcon;
    buddy->status = status;

    // An empty text means the header carried no identity. It is worked out into macText first, so
    // that the copy below stores the result and not the empty text.
    if (macText[0] == 0) ResolveIdentityInto(*buddy, m_pSettings, macText);
    CopyStringN(buddy->identity, macText, sizeof buddy->identity);

    // A changed picture is asked for; the record takes its length when the picture has arrived.
    if (headPictureLength != 0) {
        // With 1200 in the record and 1500 announced, the picture is asked for and the record
        // stays at 1200. Until the picture arrives, each further announcement asks again.
        if (headPictureLength != buddy->headPictureLength && m_pMsgManager != nullptr)
            m_pMsgManager->SendNumber(buddy, kCommandGetHeadPicture, 0, 0, 0);
    } else {
        // An announced length of 0 means the peer has no picture, so a custom icon number gives
        // way to the announced one. The views are refreshed only if there was a picture before.
        if (buddy->headIcon >= kFirstCustomHeadIcon) buddy->headIcon = buddy->announcedHeadIcon;
        if (buddy->headPictureLength != 0) {
            buddy->headPictureLength = 0;
            Port().BuddyViews().ShowBuddyHeadIcon(buddy);
            RefreshPeerPanels(buddy);
        }
    }
    if (personalPictureLength != 0) {
        if (personalPictureLength != buddy->personalPictureLength && m_pMsgManager != nullptr)
            m_pMsgManager->SendNumber(buddy, kCommandGetPersonalPicture, 0, 0, 0);
    } else if (buddy->personalPictureLength != 0) {
        buddy->personalPictureLength = 0;
        RefreshPeerPanels(buddy);
    }

    // Options outside kReshowOptions may have changed as well; they are stored here without a
    // re-show.
    buddy->optionBits = command & ~kCommandMask;
    buddy->lastHeard = GetLocalUnixTime();
    m_hostRoom->Heard(*buddy);
    Port().UpdateBuddyInGroupViews(buddy);
}

// Takes a host out of each place that knows it, then gives up the record. With notify set an
// offline notice may show, subject to the tests in RemoveBuddyFromViews. The dial-up entry goes
// even when the record turns out not to be in the list.
void CMsgEngine::DeleteBuddy(BuddyRecord* buddy, BOOL notify)
{
    if (buddy == nullptr) return;
    if (m_pSettings != nullptr) {
        auto& hosts = m_pSettings->dialUpHosts;
        const auto found = std::find_if(hosts.begin(), hosts.end(), [&](const DialUpHost& h) {
            return h.address == buddy->address && h.port == buddy->port;
        });
        if (found != hosts.end()) hosts.erase(found);
    }
    // A record that is not in the list belongs to other holders; only the list's own is released.
    if (!m_buddyList.Remove(buddy)) return;
    // These steps still read the record, so DiscardBuddy comes last. The views follow the removal
    // from the list, so the online count shown no longer includes this buddy.
    m_hostRoom->Left(*buddy);
    m_addressMap.erase(AddressKey(buddy->address));
    RemoveBuddyFromViews(buddy, notify);
    ReviewClaimsAfterLeaving(*buddy);
    DiscardBuddy(buddy);
}

void CMsgEngine::DeleteBuddyByAddress(const HostId* host)
{
    // With the address index off, nothing is looked up or deleted.
    if (host == nullptr || !m_buddyList.IsIndexEnabled(kAddressIndex)) return;
    DeleteBuddy(m_buddyList.FindByAddress(host));
}
