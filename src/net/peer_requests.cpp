/*
 * Answers a peer's request for the personal text or a picture, and stores a personal text that
 * arrives. OnRequest picks the case by the masked command; replies go out through the engine's
 * message manager with the request as their destination, while a received text lands in the buddy
 * record that Sender finds. A picture leaves as numbered chunks, each with a text header as body
 * and a slice of the picture as extension.
 */
#include "net/peer_requests.h"

#include "common/random_id.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/chat_endpoint.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"
#include "net/packet_texts.h"

#include <algorithm>
#include <cstdio>

namespace {

// The option marks the extension as raw bytes of a given length; as a text it would end at the
// picture's first 0 byte.
constexpr DWORD kCommandPictureChunkAttached = IPMSG_FILEATTACHOPT | kCommandPictureChunk;
constexpr int kPictureHeadPurpose = 1;
constexpr int kPicturePersonalPurpose = 2;

}  // namespace

int PictureChunkSize(int setting)
{
    // A setting of 0 becomes 512 here, which keeps it from being the divisor in SendPicture.
    const int size = setting >= 128 && setting <= 65536 ? setting : 512;
    return std::min(size, kMaxPictureChunk);
}

BuddyRecord* PeerRequests::Sender(const MsgPacket& packet) const
{
    if (m_engine.m_buddyList.GetCount() == 0) return nullptr;
    return m_engine.m_buddyList.FindByAddress(&packet);
}

void PeerRequests::OnRequest(const MsgPacket* packet)
{
    // SendPicture uses the manager without a check of its own and relies on this one.
    if (packet == nullptr || m_engine.m_pMsgManager == nullptr) return;
    const MsgPacket& p = *packet;
    switch (p.command & kCommandMask) {
        case kCommandGetPersonalText:
            if (m_engine.m_pSettings != nullptr)
                m_engine.m_pMsgManager->SendTo(&p, kCommandAnsPersonalText, m_engine.m_pSettings->PersonSign, nullptr,
                                               0, 0);
            return;
        case kCommandAnsPersonalText: return OnPersonalText(p);
        case kCommandGetHeadPicture: return SendPicture(p, kPictureHeadPurpose);
        case kCommandGetPersonalPicture: return SendPicture(p, kPicturePersonalPurpose);
        default: return;
    }
}

void PeerRequests::OnPersonalText(const MsgPacket& packet)
{
    BuddyRecord* buddy = Sender(packet);
    if (buddy == nullptr) return;
    buddy->personalTextPresent = TRUE;
    CopyStringN(buddy->personalText, PacketBodyText(packet).c_str(), sizeof buddy->personalText);
    ChatEndpoint* chat = m_engine.Port().OpenChatWindow(buddy, ChatShowMode::kFindOnly, ChatCreateMode::kNone);
    if (chat != nullptr) chat->RefreshPeer();
}

void PeerRequests::SendPicture(const MsgPacket& packet, int purpose)
{
    const CSettings* settings = m_engine.m_pSettings;
    if (settings == nullptr) return;
    const std::vector<BYTE>& picture =
        purpose == kPictureHeadPurpose ? settings->UserCustomHeadPic : settings->UserCustomPicture;
    if (picture.empty()) return;
    const long total = static_cast<long>(picture.size());
    const int chunkSize = PictureChunkSize(settings->BmpUdpSendSize);
    // Rounds up: 1300 bytes in chunks of 512 make 3, at offsets 0, 512 and 1024, the last 276
    // bytes long.
    const int count = static_cast<int>(total / chunkSize + (total % chunkSize != 0 ? 1 : 0));
    // One id serves the whole burst; offset, number and length tell its chunks apart.
    const DWORD id = MakeRandomId();
    long offset = 0;
    for (int number = 1; number <= count; ++number, offset += chunkSize) {
        const int length = static_cast<int>(std::min<long>(chunkSize, total - offset));
        char header[128];
        std::snprintf(header, sizeof header, "%08x|%ld|%ld|%d|%d|%d|%d|%d|%d|%08x#", static_cast<unsigned>(id), total,
                      offset, count, number, length, 1, 1, purpose, 0u);
        m_engine.m_pMsgManager->SendTo(&packet, kCommandPictureChunkAttached, header,
                                       reinterpret_cast<const char*>(picture.data() + offset), length, 0);
    }
}

