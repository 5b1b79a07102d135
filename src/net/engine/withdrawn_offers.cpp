// Offers that their senders withdrew before they were fetched.
#include "net/chat_endpoint.h"
#include "net/engine/msg_engine_class.h"
#include "net/packet_texts.h"

#include <cstdlib>

void CMsgEngine::OnFilesWithdrawn(const MsgPacket* packet)
{
    BuddyRecord* sender = m_buddyList.GetCount() > 0 ? m_buddyList.FindByAddress(packet) : nullptr;
    if (sender == nullptr) return;
    // Only a window that holds the offer has something to let go; none is made for it.
    ChatEndpoint* chat = Port().OpenChatWindow(sender, ChatShowMode::kFindOnly, ChatCreateMode::kNone);
    if (chat == nullptr) return;
    const DWORD packetNo = static_cast<DWORD>(std::strtoul(PacketBodyText(*packet).c_str(), nullptr, 10));
    chat->OnOfferWithdrawn(*packet, packetNo);
}
