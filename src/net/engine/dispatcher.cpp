#include "common/settings.h"
#include "net/engine/host_list_bounds.h"
#include "net/engine/msg_engine_class.h"
#include "net/engine/peer_requests.h"
#include "net/engine/received_packet_records.h"
#include "net/engine/remote_negotiation.h"
#include "net/engine/waiting_datagrams.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/packet_texts.h"
#include "platform/async_select.h"

#include <array>
#include <cstring>
#include <memory>

namespace {

using Handler = void (*)(CMsgEngine& engine, const MsgPacket& packet);

// One row of the dispatch table: the commands first to last, their handler (null: none), whether the
// packet is recorded in the ring of recent packets afterwards, whether a sender missing from the host
// list is added first without an arrival notice (it may be invisible to the local user), and whether
// the command is one of the program's own, taken only from peers with the extended header.
struct CommandRow {
    DWORD first;
    DWORD last;
    Handler handle;
    bool recorded;
    bool silentAdd;
    bool extendedOnly;
};

// Group packets come back to their sender by multicast; its own are not for it.
bool FromSelf(const CMsgEngine& engine, const MsgPacket& packet)
{
    return std::strcmp(packet.macText, engine.Manager()->m_macText) == 0;
}

void ReplyFolderListing(CMsgEngine& engine, const MsgPacket& packet, BOOL peerWindow)
{
    engine.ReplyFolderListing(&packet, PacketBodyText(packet), peerWindow);
}

// clang-format off
constexpr CommandRow kCommandTable[] = {
    {kCommandBrEntry, kCommandBrEntry, [](CMsgEngine& e, const MsgPacket& p) { e.OnBrEntry(&p); }, false, false, false},
    {kCommandBrExit, kCommandBrExit, [](CMsgEngine& e, const MsgPacket& p) { e.OnBrExit(&p); }, false, false, false},
    {kCommandAnsEntry, kCommandBrAbsence, [](CMsgEngine& e, const MsgPacket& p) { e.OnAnsEntry(&p); }, false, false, false},
    {kCommandOkGetList, kCommandOkGetList, [](CMsgEngine& e, const MsgPacket& p) { e.OnOkGetList(&p); }, false, false, false},
    {kCommandGetList, kCommandGetList, [](CMsgEngine& e, const MsgPacket& p) { e.OnGetList(&p); }, false, false, false},
    {kCommandAnsList, kCommandAnsList, [](CMsgEngine& e, const MsgPacket& p) { e.OnAnsList(&p); }, false, false, false},
    {kCommandBrIsGetList2, kCommandBrIsGetList2, [](CMsgEngine& e, const MsgPacket& p) { e.OnBrIsGetList(&p); }, false, false, false},
    {kCommandSendMsg, kCommandSendMsg, [](CMsgEngine& e, const MsgPacket& p) { e.OnSendMsg(&p); }, true, false, false},
    {kCommandRecvMsg, kCommandRecvMsg, [](CMsgEngine& e, const MsgPacket& p) { e.OnMessageReply(&p); }, true, false, false},
    {kCommandGroupMessage, kCommandGroupMessage, [](CMsgEngine& e, const MsgPacket& p) { if (!FromSelf(e, p)) e.Groups().OnGroupMessage(&p); }, false, false, true},
    {kCommandReadMessage, kCommandReadMessage, [](CMsgEngine& e, const MsgPacket& p) { e.OnMessageReply(&p); }, true, false, false},
    {kCommandAnsReadMsg, kCommandAnsReadMsg, [](CMsgEngine& e, const MsgPacket& p) { e.OnMessageReply(&p); }, true, false, false},
    {kCommandGetInfo, kCommandGetInfo, [](CMsgEngine& e, const MsgPacket& p) { e.OnGetInfo(&p); }, true, false, false},
    {kCommandSendInfo, kCommandSendInfo, [](CMsgEngine& e, const MsgPacket& p) { e.OnMessageReply(&p); }, true, false, false},
    {kCommandGetAbsenceInfo, kCommandGetAbsenceInfo, [](CMsgEngine& e, const MsgPacket& p) { e.OnGetAbsenceInfo(&p); }, true, false, false},
    {kCommandSendAbsenceInfo, kCommandSendAbsenceInfo, [](CMsgEngine& e, const MsgPacket& p) { e.OnMessageReply(&p); }, true, false, false},
    {kCommandReleaseFiles, kCommandReleaseFiles, [](CMsgEngine& e, const MsgPacket& p) { e.Transfers().OnReleaseFiles(&p); }, true, false, false},
    {kCommandGetPubKey, kCommandGetPubKey, [](CMsgEngine& e, const MsgPacket& p) { e.OnGetPubKey(&p); }, true, false, false},
    {kCommandAnsPubKey, kCommandAnsPubKey, [](CMsgEngine& e, const MsgPacket& p) { e.OnAnsPubKey(&p); }, true, false, false},
    {kCommandVisibilityList, kCommandVisibilityList, [](CMsgEngine& e, const MsgPacket& p) { e.OnVisibilityList(&p); }, false, false, false},
    {kCommandGetPersonalText, kCommandAnsPersonalText, [](CMsgEngine& e, const MsgPacket& p) { e.Requests().OnRequest(&p); }, true, false, true},
    {kCommandTyping, kCommandStoppedTyping, [](CMsgEngine& e, const MsgPacket& p) { e.OnPeerTyping(&p); }, false, false, true},
    {kCommandGetHeadPicture, kCommandGetHeadPicture, [](CMsgEngine& e, const MsgPacket& p) { e.Requests().OnRequest(&p); }, false, false, true},
    {kCommandHeadPictureChunk, kCommandHeadPictureChunk, [](CMsgEngine& e, const MsgPacket& p) { e.Media().OnRecvPictureData(&p); }, false, false, true},
    {kCommandGetPersonalPicture, kCommandGetPersonalPicture, [](CMsgEngine& e, const MsgPacket& p) { e.Requests().OnRequest(&p); }, false, false, true},
    {kCommandPersonalPictureChunk, kCommandPersonalPictureChunk, [](CMsgEngine& e, const MsgPacket& p) { e.Media().OnRecvPictureData(&p); }, false, false, true},
    {kCommandGetShareList, kCommandGetShareListWithPassword, [](CMsgEngine& e, const MsgPacket& p) { e.OnShareRequest(&p); }, false, false, true},
    {kCommandGetSharedFiles, kCommandGetSharedFiles, [](CMsgEngine& e, const MsgPacket& p) { e.OnShareRequest(&p); }, false, true, true},
    {kCommandProbePublicShares, kCommandAnsPublicShares, [](CMsgEngine& e, const MsgPacket& p) { e.OnShareRequest(&p); }, false, false, true},
    {kCommandGetFolderListing, kCommandGetFolderListing, [](CMsgEngine& e, const MsgPacket& p) { ReplyFolderListing(e, p, FALSE); }, false, false, true},
    {kCommandGetFolderFiles, kCommandGetFolderFiles, [](CMsgEngine& e, const MsgPacket& p) { e.OnShareRequest(&p); }, false, true, true},
    {kCommandGetFolderListingWithFiles, kCommandGetFolderListingWithFiles, [](CMsgEngine& e, const MsgPacket& p) { ReplyFolderListing(e, p, TRUE); }, false, false, true},
    {kCommandAnsFolderListing, kCommandAnsFolderListing, [](CMsgEngine& e, const MsgPacket& p) { e.OnShareRequest(&p); }, false, false, true},
    {kCommandVoiceRequest, kCommandVoiceNoLongerWaits, [](CMsgEngine& e, const MsgPacket& p) { e.Negotiations().OnRequest(&p); }, false, false, true},
    {kCommandAssistRequest, kCommandControlDelivered, [](CMsgEngine& e, const MsgPacket& p) { e.Negotiations().OnRequest(&p); }, false, false, true},
    {kCommandPictureChunk, kCommandPictureChunk, [](CMsgEngine& e, const MsgPacket& p) { e.Media().OnRecvPictureData(&p); }, false, false, true},
    {kCommandPictureChunkAck, kCommandPictureChunkAck, [](CMsgEngine& e, const MsgPacket& p) { e.Media().OnRecvPictureAck(&p); }, false, false, true},
    {kCommandGetProgram, kCommandGetGdiPlus, [](CMsgEngine& e, const MsgPacket& p) { e.Requests().OnRequest(&p); }, false, true, true},
    {kCommandGroupInvite, kCommandGroupInvite, [](CMsgEngine& e, const MsgPacket& p) { e.Groups().OnGroupInvite(&p); }, false, false, true},
    {kCommandGroupMemberJoined, kCommandGroupMemberJoined, [](CMsgEngine& e, const MsgPacket& p) { e.Groups().OnGroupMemberJoined(&p); }, false, false, true},
    {kCommandGroupMemberRemoved, kCommandGroupMemberRemoved, [](CMsgEngine& e, const MsgPacket& p) { e.Groups().OnGroupMemberRemoved(&p); }, false, false, true},
    {kCommandGroupMemberLeft, kCommandGroupMemberLeft, [](CMsgEngine& e, const MsgPacket& p) { e.Groups().OnGroupMemberLeft(&p); }, false, false, true},
    {kCommandGroupInfo, kCommandGroupInfo, [](CMsgEngine& e, const MsgPacket& p) { if (!FromSelf(e, p)) e.Groups().OnGroupInfo(&p); }, false, false, true},
    {kCommandGroupListQuery, kCommandGroupListQuery, [](CMsgEngine& e, const MsgPacket& p) { if (!FromSelf(e, p)) e.Groups().OnGroupListSync(&p, TRUE); }, false, false, true},
    {kCommandGroupListAnswer, kCommandGroupListAnswer, [](CMsgEngine& e, const MsgPacket& p) { if (!FromSelf(e, p)) e.Groups().OnGroupListSync(&p, FALSE); }, false, false, true},
    {kCommandShake, kCommandShake, [](CMsgEngine& e, const MsgPacket& p) { e.OnShake(&p); }, false, false, true},
    {kCommandShakeDelivered, kCommandShakeDelivered, [](CMsgEngine& e, const MsgPacket& p) { e.OnShakeDelivered(&p); }, false, false, true},
    {kCommandTypingQuery, kCommandTypingQuery, [](CMsgEngine& e, const MsgPacket& p) { e.OnTypingQuery(&p); }, false, false, true},
    {kCommandFilesWithdrawn, kCommandFilesWithdrawn, [](CMsgEngine& e, const MsgPacket& p) { e.OnFilesWithdrawn(&p); }, true, false, true},
};
// clang-format on

// Every command number without a row is recorded in the ring and has no handler.
constexpr std::array<CommandRow, 256> IndexCommands()
{
    std::array<CommandRow, 256> index{};
    for (DWORD number = 0; number < index.size(); ++number)
        index[number] = {number, number, nullptr, true, false, false};
    for (const CommandRow& row : kCommandTable)
        for (DWORD number = row.first; number <= row.last; ++number)
            index[number] = row;
    return index;
}

constexpr std::array<CommandRow, 256> kCommandIndex = IndexCommands();

// A download request of items inside a shared folder names each of them: one of thousands is longer
// than a record holds and is read whole from its datagram (CMsgEngine::RequestBodyText).
bool ReadsWholeBody(DWORD command)
{
    return (command & kCommandMask) == kCommandGetFolderFiles;
}

constexpr int kDatagramsPerWakeUp = 64;
// Reading is cheap beside handling, and the waiting store bounds what is kept: even after the window
// was busy for a while, a marked host's datagram behind a flood is reached in the next wake-up or two.
constexpr int kReadsPerWakeUp = 8192;

}  // namespace

void CMsgEngine::OnUdpPacket(LPARAM event)
{
    m_bWaitingPosted = false;
    if (WSAGETSELECTERROR(event) != 0 || m_pMsgManager == nullptr) return;
    // Everything the socket holds is read in one wake-up, up to a bound: a marked host's datagrams are
    // handled at once, the others wait their turn (net/engine/waiting_datagrams.h), the listed hosts'
    // ahead of the strangers'. A listed host is not handled at once, since a forged entry makes any
    // place listed. At most kDatagramsPerWakeUp are handled, which leaves the window's other work its
    // turn.
    RecvBuffer& buffer = *m_arrival;
    int handled = 0;
    for (int read = 0; read < kReadsPerWakeUp && handled < kDatagramsPerWakeUp; ++read) {
        if (!m_pMsgManager->ReceiveDatagram(&buffer)) break;
        if (buffer.count == 0) continue;
        HostId source;
        source.address = buffer.from.sin_addr.s_addr;
        source.port = buffer.from.sin_port;
        const SourceClass sourceClass = ClassOfSource(source);
        // Behind a waiting datagram of its address and port a datagram waits too: one host's keep their
        // order, and datagrams forged from its address on other ports never hold it up.
        if (sourceClass != SourceClass::kMarked || m_waitingDatagrams->HoldsFrom(source)) {
            m_waitingDatagrams->Add(buffer, sourceClass);
            continue;
        }
        HandleDatagram(buffer);
        ++handled;
        if (m_pMsgManager == nullptr) return;
    }
    for (; handled < kDatagramsPerWakeUp && m_pMsgManager != nullptr && m_waitingDatagrams->TakeInto(buffer);
         ++handled)
        HandleDatagram(buffer);
    // The socket reports only what is new: what still waits is handled at the next turn of the loop.
    if (!m_waitingDatagrams->Empty() && !m_bWaitingPosted)
        m_bWaitingPosted = PostMessage(WM_UDP_SOCKET_EVENT) != FALSE;
}

void CMsgEngine::HandleDatagram(const RecvBuffer& buffer)
{
    // A cleared record, so that no text of an earlier datagram can be read past this one's end.
    std::unique_ptr<MsgPacket> packet = m_receivedRecords->Take();
    if (m_pMsgManager->ParseReceived(buffer, packet.get()) && m_pSettings != nullptr &&
        (buffer.count <= kMaxReceivedPacket || ReadsWholeBody(packet->command)) && !FilterPacket(packet.get())) {
        m_handledDatagram = &buffer;
        DispatchPacket(packet.get());
        m_handledDatagram = nullptr;
        if (kCommandIndex[packet->command & kCommandMask].recorded) RecordRecentPacket(packet.get());
    }
    m_receivedRecords->Give(std::move(packet));
}

void CMsgEngine::DispatchPacket(const MsgPacket* packet)
{
    const CommandRow& row = kCommandIndex[packet->command & kCommandMask];
    // An invitation is refused before anything else while the user takes none but from itself.
    if ((packet->command & kCommandMask) == kCommandGroupInvite && m_pSettings->QunNoAdd &&
        !FromSelf(*this, *packet))
        return;
    if (row.extendedOnly && packet->extensionLevel == 0) return;
    // A listed host that talks is not silent: at its address it is the last to make room.
    if (m_buddyList.FindByAddress(packet) != nullptr) m_hostRoom->Heard(*packet);
    HearPlace(*packet);
    if (row.silentAdd) AddMissingSender(packet);
    if (row.handle != nullptr) row.handle(*this, *packet);
}

void CMsgEngine::AddMissingSender(const MsgPacket* packet)
{
    if (m_buddyList.GetCount() > 0 && m_buddyList.FindByAddress(packet) != nullptr) return;
    const int notice = m_bPresenceNotice;
    m_bPresenceNotice = 0;
    char macText[16];
    std::memcpy(macText, packet->macText, sizeof macText);
    macText[sizeof macText - 1] = '\0';
    AddOrUpdateBuddy(packet, packet->command, packet->userName, "", packet->extensionLevel, packet->headIcon,
                     packet->status, macText, packet->headPictureLength, packet->personalPictureLength,
                     packet->version);
    m_bPresenceNotice = notice;
}
