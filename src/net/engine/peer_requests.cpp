/*
 * Answers or applies the requests that OnRequest recognises by command number, ignoring other
 * commands. Replies leave through the message manager, whose presence OnRequest checks once for
 * the methods behind it. Personal texts and program requests look the sender up in the host list,
 * while pictures go straight back to wherever the packet came from. Only program requests pass
 * through the two rate limits.
 */
#include "net/engine/peer_requests.h"

#include "common/random_id.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/chat_endpoint.h"
#include "net/engine/msg_engine_class.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/packet_texts.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstdio>

// Null means that the sender is not listed; callers must handle it.
BuddyRecord* PeerRequests::Sender(const MsgPacket& packet) const
{
    if (m_engine.Hosts().GetCount() == 0) return nullptr;
    return m_engine.Hosts().FindByAddress(&packet);
}

void PeerRequests::OnRequest(const MsgPacket* packet)
{
    if (packet == nullptr || m_engine.Manager() == nullptr) return;
    const MsgPacket& p = *packet;
    switch (p.command & kCommandMask) {
        case kCommandGetPersonalText:
            if (m_engine.Settings() != nullptr)
                m_engine.Manager()->SendTo(&p, kCommandAnsPersonalText, m_engine.Settings()->PersonSign, nullptr,
                                               0, 0);
            return;
        case kCommandAnsPersonalText: return OnPersonalText(p);
        case kCommandGetHeadPicture: return SendPicture(p, kPictureForHead);
        case kCommandGetPersonalPicture: return SendPicture(p, kPictureForPersonal);
        case kCommandGetProgram: return OnProgramRequest(p, false);
        case kCommandGetGdiPlus: return OnProgramRequest(p, true);
        default: return;
    }
}

void PeerRequests::OnPersonalText(const MsgPacket& packet)
{
    BuddyRecord* buddy = Sender(packet);
    if (buddy == nullptr) return;
    // The flag is set even for an empty text, so an answer without content still counts as
    // received.
    buddy->personalTextPresent = TRUE;
    CopyStringN(buddy->personalText, PacketBodyText(packet).c_str(), sizeof buddy->personalText);
    ChatEndpoint* chat = m_engine.Port().OpenChatWindow(buddy, ChatShowMode::kFindOnly, ChatCreateMode::kNone);
    if (chat != nullptr) chat->RefreshPeer();
}

void PeerRequests::OnProgramRequest(const MsgPacket& packet, bool forLibrary)
{
    const DWORD now = GetTickCount();
    // The order matters: a request refused by the host's own limit never reaches the overall one,
    // so one insistent host cannot use up the share of the others. Program and library requests
    // draw on the same limits.
    if (!m_programRate.Allow(packet.address, now) || !m_programRateOverall.Allow(0, now)) return;
    // The sender was added when it was not listed; its window, made hidden when needed, offers the file.
    BuddyRecord* sender = Sender(packet);
    ChatEndpoint* chat = sender != nullptr ? m_engine.Port().OpenChatWindow(sender, ChatShowMode::kFindOnly,
                                                                            ChatCreateMode::kHidden)
                                           : nullptr;
    if (chat != nullptr) {
        // The graphics library that peers may ask for is a system file of another platform: there is
        // none here to offer.
        if (!forLibrary) chat->SendLatestVersion("[系统自动发送对方最新版本]");
        // A library request from a listed sender ends here without a reply.
        return;
    }
    const char* answer =
        forLibrary ? "[系统自动回复]您目前无法下载对方的 GdiPlus.dll,原因是对方列表中还没有您.如果您处于隐身状态,请先上线.或者给对方发送消息,再重试.\r\n"
                   : "[系统自动回复]您目前无法下载对方的最新版本,原因是对方列表中还没有您.如果您处于隐身状态,请先上线.或者给对方发送消息,再重试.\r\n";
    // Without a chat window the reply goes to the raw address and port. Its text tells the
    // requester that it is not in this user's list and should come online or send a message, then
    // retry.
    m_engine.Manager()->SendToAddr(packet.address, packet.port, kCommandSendMsg, answer, nullptr, 0, 0);
}

void PeerRequests::SendPicture(const MsgPacket& packet, int purpose)
{
    const CSettings* settings = m_engine.Settings();
    if (settings == nullptr) return;
    // This is a reference into the settings, so the picture must not change until the last chunk
    // is sent.
    const std::vector<BYTE>& picture =
        purpose == kPictureForHead ? settings->UserCustomHeadPic : settings->UserCustomPicture;
    if (picture.empty()) return;
    PictureChunkHeader header;
    // One id is made per burst and repeated in each chunk header, which ties the chunks together.
    header.pictureId = MakeRandomId();
    header.totalSize = static_cast<DWORD>(picture.size());
    header.purpose = purpose;
    const int chunkSize = PictureChunkSize(settings->BmpUdpSendSize);
    // Rounds up, and needs a chunk size above zero. A picture of 2500 bytes with chunks of 1000
    // gives 3499 / 1000 = 3 chunks; with offset starting at 0 they carry 1000, 1000 and 500 bytes.
    header.chunkCount = static_cast<int>((picture.size() + chunkSize - 1) / chunkSize);
    for (header.chunkNo = 1; header.chunkNo <= header.chunkCount; ++header.chunkNo, header.offset += chunkSize) {
        header.chunkLength = static_cast<int>(std::min<long>(chunkSize, static_cast<long>(header.totalSize) - header.offset));
        m_engine.Manager()->SendTo(&packet, kCommandPictureChunkAttached, FormatPictureChunkHeader(header).c_str(),
                                       reinterpret_cast<const char*>(picture.data() + header.offset),
                                       header.chunkLength, 0);
    }
}

