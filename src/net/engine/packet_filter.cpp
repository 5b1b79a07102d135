/*
 * Judges each packet it is given and says whether it is dropped or goes on to its handler.
 * FilterPacket picks the rules: the black-list rule, or the record of the group in which the
 * sender's identity is filed. ApplyBlackListRule and ApplyGroupRules then turn the command number
 * into a verdict. A dropped packet can still have effects, because some branches record the
 * sender, answer it or take it off the host list themselves. Both rule methods use the settings
 * and the message manager unchecked, so they rely on FilterPacket having tested them.
 */
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/buddy_identity.h"
#include "net/engine/host_list_bounds.h"
#include "net/engine/msg_engine_class.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/packet_texts.h"
#include "net/share_rules.h"

#include <cstdlib>
#include <string>

namespace {

// Option words of a buddy group read here.
constexpr int kOwnAssist = 2, kAllowAssist = 3;
constexpr int kOwnVoice = 4, kAllowVoice = 5;
constexpr int kOwnJoinRoom = 6, kAllowJoinRoom = 7;
constexpr int kOwnPictures = 8, kAllowPictures = 9;
constexpr int kBlackListed = 11;
constexpr int kOwnShake = 14, kAllowShake = 15;
constexpr int kStaysVisible = 17;

constexpr BOOL kDrop = TRUE;
constexpr BOOL kDispatch = FALSE;

// The command word carries option bits beside the number, so a switch on the raw word would miss
// packets that have options set.
DWORD CommandNumber(const MsgPacket* packet)
{
    return packet->command & kCommandMask;
}

BOOL IsInvisibleSender(const MsgPacket* packet)
{
    return (packet->status & kStatusInvisible) != 0;
}

// A group right that the group may set for itself: its own value while its own-setting flag is on.
BOOL DeniedByGroup(const BuddyGroupRecord& group, int ownWord, int allowWord)
{
    // With words 2 and 3 at 1 and 0 the right is refused; at 0 and 0 the packet passes, because
    // the group sets no rule of its own.
    return group.OptionWord(ownWord) != 0 && group.OptionWord(allowWord) == 0;
}

// A group's rules as they hold for a claimant of an identity filed in it: every restriction, none of
// the favours (shares without a password, staying visible, shakes the system setting refuses).
BuddyGroupRecord WithoutFavours(const BuddyGroupRecord& group, bool shakesAllowed)
{
    // The change is made on a copy, so the record in the settings keeps its favours for the host
    // where the identity was filed.
    BuddyGroupRecord ruled = group;
    ruled.OptionWord(kSharesWithoutPassword) = 0;
    ruled.OptionWord(kStaysVisible) = 0;
    // Without the own-setting flag the shake case reads ScreenShake itself, so only a group with
    // the flag on needs its permission taken away.
    if (!shakesAllowed && ruled.OptionWord(kOwnShake) != 0) ruled.OptionWord(kAllowShake) = 0;
    return ruled;
}

}  // namespace

BOOL CMsgEngine::FilterPacket(const MsgPacket* packet)
{
    if (m_pMsgManager == nullptr || m_pSettings == nullptr || packet == nullptr) return kDispatch;
    // BroadcastCommand sends an exit with this option for plain clients. Dropping it here keeps
    // that exit from reaching OnBrExit and removing a buddy that is still present.
    if (packet->command & kOptionPlainClientsOnly) return kDrop;
    if (!m_pSettings->IPMsgCompatible && packet->extensionLevel == 0) return kDrop;
    if (m_pSettings->AllBlackList) return ApplyBlackListRule(packet);

    // The rules of the group the user filed an identity in follow it to every address that announces
    // it; its favours stay with the host where the user filed it.
    const std::string identity = WorkOutSenderIdentity(packet);
    // An identity that stays unknown, or that has no memo, falls under this group.
    std::string groupName = kMyFriendsGroup;
    bool claims = false;
    if (!identity.empty()) {
        const auto memo = m_pSettings->memoGroupNames.find(identity);
        if (memo != m_pSettings->memoGroupNames.end()) {
            // The black list is matched by name before the place is compared, so it holds for a
            // claimant at another address too.
            if (memo->second == kBlackListGroup) return ApplyBlackListRule(packet);
            groupName = memo->second;
            claims = !MemoPlaceOf(*m_pSettings, identity).Is(*packet);
        }
    }

    // The index maps a group name to its position in MemberGroups, written as decimal text. A name
    // without an entry, or a position outside the vector, leaves no rules to apply, and the packet
    // is dispatched.
    const auto index = m_pSettings->groupNameIndex.find(groupName);
    if (index == m_pSettings->groupNameIndex.end()) return kDispatch;
    const long position = std::strtol(index->second.c_str(), nullptr, 10);
    if (position < 0 || position >= static_cast<long>(m_pSettings->MemberGroups.size())) return kDispatch;
    const BuddyGroupRecord& group = m_pSettings->MemberGroups[position];
    return ApplyGroupRules(packet, claims ? WithoutFavours(group, m_pSettings->ScreenShake != 0) : group);
}

BOOL CMsgEngine::ApplyBlackListRule(const MsgPacket* packet)
{
    const BOOL fromSelf = packet->address == m_pMsgManager->m_localAddress;
    switch (CommandNumber(packet)) {
        case kCommandBrEntry:
            // The drop keeps the entry from OnBrEntry, so the sender is recorded here: it shows in
            // the list but gets no answer.
            if (!m_pSettings->NoShowBlackUser) RecordSender(packet, FALSE);
            return fromSelf ? kDispatch : kDrop;
        case kCommandBrExit:
            // An exit must pass even for a black-listed user, or OnBrExit could not take it off
            // the list.
            return kDispatch;
        case kCommandAnsEntry:
        case kCommandBrAbsence:
            if (fromSelf) return kDispatch;
            if (IsInvisibleSender(packet)) return kDrop;
            return m_pSettings->NoShowBlackUser ? kDrop : kDispatch;
        default:
            return kDrop;
    }
}

BOOL CMsgEngine::ApplyGroupRules(const MsgPacket* packet, const BuddyGroupRecord& group)
{
    const BOOL black = group.OptionWord(kBlackListed) != 0;
    const BOOL staysVisible = group.OptionWord(kStaysVisible) != 0;
    const BOOL fromSelf = packet->address == m_pMsgManager->m_localAddress;
    const BOOL locallyInvisible = (m_pSettings->StatusValue & kStatusInvisible) != 0;

    switch (CommandNumber(packet)) {
        case kCommandBrEntry:
            if (black) {
                if (!m_pSettings->NoShowBlackUser) RecordSender(packet, FALSE);
                return fromSelf ? kDispatch : kDrop;
            }
            // The user's own entry passes before the invisibility test; otherwise an invisible
            // user would answer and remove itself.
            if (fromSelf) return kDispatch;
            if (IsInvisibleSender(packet)) {
                // The answer is addressed from the packet, not from the buddy record that the next
                // step discards.
                AnswerInvisibleEntry(packet, staysVisible);
                RemoveInvisibleSender(packet);
                return kDrop;
            }
            if (!locallyInvisible) return kDispatch;
            // While the local user is invisible the entry must not reach OnBrEntry, which would
            // schedule an answer. The sender is recorded here instead, and only a group that stays
            // visible is answered.
            RecordSender(packet, TRUE);
            if (staysVisible) AnswerInvisibleEntry(packet, TRUE);
            return kDrop;
        case kCommandBrExit:
            return kDispatch;
        case kCommandAnsEntry:
        case kCommandBrAbsence:
            if (fromSelf) return kDispatch;
            if (black && m_pSettings->NoShowBlackUser) return kDrop;
            // An invisible host sets this option in AnswerInvisibleEntry for a group it stays
            // visible to. Without the option its answer is dropped and it stays unlisted.
            if (IsInvisibleSender(packet))
                return (packet->command & kOptionShowsWhileInvisible) ? kDispatch : kDrop;
            if (!locallyInvisible) return kDispatch;
            RecordSender(packet, TRUE);
            return kDrop;
        case kCommandGetShareList:
            if (black) return kDrop;
            if (packet->extensionLevel == 0 || !group.OptionWord(kSharesWithoutPassword)) return kDispatch;
            AnswerShareListing(packet, kCommandAnsShareList);
            return kDrop;
        case kCommandProbePublicShares:
            if (black) return kDrop;
            if (packet->extensionLevel == 0 || !group.OptionWord(kSharesWithoutPassword)) return kDispatch;
            // An answer would reveal an invisible user, so the probe is met with silence unless
            // the group stays visible.
            if (locallyInvisible && !staysVisible) return kDrop;
            if (TrimWhiteSpace(m_pSettings->FileShareInfo).empty()) return kDrop;
            AnswerShareListing(packet, kCommandAnsPublicShares);
            return kDrop;
        case kCommandGetFolderListing:
        case kCommandGetFolderListingWithFiles:
            return black ? kDrop : kDispatch;
        case kCommandAssistRequest:
            return DeniedByGroup(group, kOwnAssist, kAllowAssist) ? kDrop : kDispatch;
        case kCommandVoiceRequest:
            return DeniedByGroup(group, kOwnVoice, kAllowVoice) ? kDrop : kDispatch;
        case kCommandGroupInvite:
            return DeniedByGroup(group, kOwnJoinRoom, kAllowJoinRoom) ? kDrop : kDispatch;
        case kCommandPictureChunk:
            return DeniedByGroup(group, kOwnPictures, kAllowPictures) ? kDrop : kDispatch;
        case kCommandShake: {
            // The group's own value overrides the system setting in both directions: words 14 and
            // 15 at 1 and 1 let a shake through even when ScreenShake is 0. For a claimant
            // WithoutFavours has already cleared word 15 in that case.
            const BOOL allowed = group.OptionWord(kOwnShake) ? group.OptionWord(kAllowShake) != 0
                                                             : m_pSettings->ScreenShake != 0;
            return allowed ? kDispatch : kDrop;
        }
        default:
            return black ? kDrop : kDispatch;
    }
}

// Tries the sources in order: the text in the packet, a lookup by address through the ARP cache,
// then the identity remembered for the address. The result may still be empty.
std::string CMsgEngine::WorkOutSenderIdentity(const MsgPacket* packet)
{
    std::string identity = packet->macText;
    const BOOL locallyInvisible = (m_pSettings->StatusValue & kStatusInvisible) != 0;
    // The ARP cache is read only in these two modes, and only when the packet names no identity.
    if (identity.empty() && (locallyInvisible || m_pSettings->NoShowBlackUser))
        identity = ResolveIdentityByAddress(*packet, *m_pSettings, ReadArpCacheFor(packet->address));
    if (identity.empty()) {
        // The key is the address as decimal text, the same form RemoveInvisibleSender uses to
        // erase the entry.
        const auto known = m_addressMap.find(std::to_string(packet->address));
        if (known != m_addressMap.end()) identity = known->second;
    }
    return identity;
}

void CMsgEngine::RecordSender(const MsgPacket* packet, BOOL withVersion)
{
    char macText[16];
    CopyStringN(macText, packet->macText, sizeof macText);
    AddOrUpdateBuddy(packet, packet->command, PacketBodyText(*packet).c_str(),
                     PacketExtensionText(*packet).c_str(), packet->extensionLevel, packet->headIcon,
                     packet->status, macText, packet->headPictureLength, packet->personalPictureLength,
                     withVersion ? packet->version : "");
}

void CMsgEngine::AnswerInvisibleEntry(const MsgPacket* packet, BOOL showSelf)
{
    // The last option tells the receiver's filter to keep this host listed although its status
    // says invisible.
    const DWORD command = kCommandAnsEntry | GetOwnOptionBits() | (showSelf ? kOptionShowsWhileInvisible : 0);
    m_pMsgManager->SendTo(packet, command, GetOwnNickname(), m_pSettings->GROUPNAMESTR_STR, 0, 0);
}

void CMsgEngine::RemoveInvisibleSender(const MsgPacket* packet)
{
    BuddyRecord* buddy = m_buddyList.GetCount() > 0 ? m_buddyList.FindByAddress(packet) : nullptr;
    if (buddy == nullptr) return;
    // The record leaves the list first but is still needed by the room, the address map and the
    // views, so it is discarded last.
    m_buddyList.Remove(buddy);
    m_hostRoom->Left(*buddy);
    m_addressMap.erase(std::to_string(buddy->address));
    RemoveBuddyFromViews(buddy, FALSE);
    DiscardBuddy(buddy);
}
