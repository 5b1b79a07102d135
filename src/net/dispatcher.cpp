/*
 * Takes one datagram from the socket for each event and routes it by the low byte of its command
 * to the engine itself or to its group, transfer and media parts. OnUdpPacket receives and filters
 * the packet, DispatchPacket applies the gates that may drop it or list its sender, and the switch
 * then picks the handler. Recording in the ring comes last and goes by the command number alone.
 */
#include "common/settings.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"
#include "net/packet_texts.h"
#include "platform/async_select.h"

#include <cstring>
#include <memory>

namespace {

// Whether a command number is one of the program's own (gated at extension level 0).
BOOL IsOwnCommand(DWORD number)
{
    // The ranges have gaps: 0xc2 is in none of them, so it passes the gate at extension level 0,
    // finds no branch and is recorded as unknown.
    return number == 0x23 || (number >= 0x77 && number <= 0x7e) || (number >= 0x90 && number <= 0x99) ||
           (number >= 0xa0 && number <= 0xa8) || (number >= 0xb0 && number <= 0xbc) ||
           (number >= 0xc0 && number <= 0xc1) || (number >= 0xc3 && number <= 0xcb) ||
           (number >= 0xd1 && number <= 0xd3);
}

// Commands recorded in the ring after their branch: the listed ones and every number without a branch.
BOOL IsRecordedCommand(DWORD number)
{
    switch (number) {
        case 0x20:
        case 0x21:
        case 0x30:
        case 0x32:
        case 0x40:
        case 0x41:
        case 0x50:
        case 0x51:
        case 0x61:
        case 0x72:
        case 0x73:
        case 0x77:
        case 0x78:
            return TRUE;
        // These have branches but stay out of the ring. They must be listed, since none is an own
        // command and the default would record them.
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x11:
        case 0x12:
        case 0x13:
        case 0x18:
        case 0x75:
            return FALSE;
        // An own command not listed above, such as 0x23, is left out, while a number without a
        // branch, such as 0x05, is recorded.
        default:
            return !IsOwnCommand(number);
    }
}

// Requests whose sender may be missing from the host list (the local user may be invisible to it).
BOOL NeedsSilentAdd(DWORD number)
{
    return number == 0x93 || number == 0x97 || number == 0xc3 || number == 0xc4 || number == 0xd1;
}

}  // namespace

void CMsgEngine::OnUdpPacket(LPARAM event)
{
    if (m_pMsgManager == nullptr) return;
    // Cleared whole, so that no text of an earlier datagram can be read past this one's end.
    auto packet = std::make_unique<MsgPacket>();
    if (WSAGETSELECTERROR(event) != 0) return;
    if (!m_pMsgManager->ReceivePacket(packet.get())) return;
    // DispatchPacket reads m_pSettings without a check of its own, so no packet may go past here
    // while it is null.
    if (m_pSettings == nullptr) return;
    if (FilterPacket(packet.get())) return;
    DispatchPacket(packet.get());
    // A packet that a gate in DispatchPacket dropped comes here too: 0x77 at extension level 0
    // reaches no handler but is still recorded.
    if (IsRecordedCommand(packet->command & 0xFF)) RecordRecentPacket(packet.get());
}

void CMsgEngine::DispatchPacket(const MsgPacket* packet)
{
    // The bits above the low byte do not affect the choice of handler: 0x100020 is handled as
    // 0x20.
    const DWORD number = packet->command & 0xFF;
    if (number == 0xc5 && m_pSettings->QunNoAdd &&
        std::strcmp(packet->macText, m_pMsgManager->m_macText) != 0)
        return;
    // Must stay ahead of AddMissingSender: the five numbers that add a sender are all own
    // commands, so a sender at extension level 0 is not listed through them.
    if (IsOwnCommand(number) && packet->extensionLevel == 0) return;
    // Group packets come back to the sender by multicast; its own are not for it.
    const BOOL ownGroupPacket = std::strcmp(packet->macText, m_pMsgManager->m_macText) == 0;
    if (NeedsSilentAdd(number)) AddMissingSender(packet);

    switch (number) {
        case 0x01:
            OnBrEntry(packet);
            break;
        case 0x02:
            OnBrExit(packet);
            break;
        case 0x03:
        case 0x04:
            OnAnsEntry(packet);
            break;
        case 0x11:
            OnOkGetList(packet);
            break;
        case 0x12:
            OnGetList(packet);
            break;
        case 0x13:
            OnAnsList(packet);
            break;
        case 0x18:
            OnBrIsGetList(packet);
            break;
        case 0x20:
            OnSendMsg(packet);
            break;
        case 0x21:
        case 0x30:
        case 0x32:
        case 0x41:
        case 0x51:
            OnMessageReply(packet);
            break;
        case 0x23:
            if (!ownGroupPacket) Groups().OnGroupMessage(packet);
            break;
        case 0x40:
            OnGetInfo(packet);
            break;
        case 0x50:
            OnGetAbsenceInfo(packet);
            break;
        case 0x61:
            Transfers().OnReleaseFiles(packet);
            break;
        case 0x72:
            OnGetPubKey(packet);
            break;
        case 0x73:
            OnAnsPubKey(packet);
            break;
        case 0x75:
            OnVisibilityList(packet);
            break;
        case 0x77:
        case 0x78:
        case 0x79:
        case 0x7a:
        case 0x7b:
        case 0x7d:
        case 0xc3:
        case 0xc4:
        case 0xd1:
        case 0xd2:
        case 0xd3:
            Media().OnPeerRequest(packet);
            break;
        case 0x7c:
        case 0x7e:
        case 0xc0:
            Media().OnRecvPictureData(packet);
            break;
        case 0x96:
        case 0x98:
            Transfers().ReplyFolderListing(packet, PacketBodyText(*packet).c_str(), number == 0x98 ? 1 : 0);
            break;
        case 0xc1:
            Media().OnRecvPictureAck(packet);
            break;
        case 0xc5:
            Groups().OnGroupInvite(packet);
            break;
        case 0xc6:
            Groups().OnGroupMemberJoined(packet);
            break;
        case 0xc7:
            Groups().OnGroupMemberRemoved(packet);
            break;
        case 0xc8:
            Groups().OnGroupMemberLeft(packet);
            break;
        case 0xc9:
            if (!ownGroupPacket) Groups().OnGroupInfo(packet);
            break;
        case 0xca:
        case 0xcb:
            if (!ownGroupPacket) Groups().OnGroupListSync(packet, number == 0xca);
            break;
        default:
            // 0x96 and 0x98 have cases of their own above, so eight of these ten numbers arrive
            // here. A number outside the ranges below is left without a handler.
            if (number >= 0x90 && number <= 0x99)
                Transfers().OnShareCommand(packet);
            else if ((number >= 0xa0 && number <= 0xa8) || (number >= 0xb0 && number <= 0xbc))
                Media().OnRemoteRequest(packet);
            break;
    }
}

void CMsgEngine::AddMissingSender(const MsgPacket* packet)
{
    if (m_buddyList.GetCount() > 0 && m_buddyList.FindByAddress(packet) != nullptr) return;
    // The flag is held at 0 during the call so that the addition is not announced. The saved value
    // is put back rather than 1, because a refresh may already have turned notices off.
    const int notice = m_bPresenceNotice;
    m_bPresenceNotice = 0;
    // A writable copy, since AddOrUpdateBuddy may write a worked-out identity into it and the
    // packet is const. The forced NUL ends a text that fills all 16 bytes.
    char macText[16];
    std::memcpy(macText, packet->macText, sizeof macText);
    macText[sizeof macText - 1] = '\0';
    AddOrUpdateBuddy(packet, packet->command, packet->userName, "", packet->extensionLevel, packet->headIcon,
                     packet->status, macText, packet->headPictureLength, packet->personalPictureLength,
                     packet->version);
    m_bPresenceNotice = notice;
}
