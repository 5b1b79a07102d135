// The peers' typing notices and shakes: the sender's chat window shows what the peer does, answers
// whether the user still types, and shakes when the peer shakes it.
#include "common/settings.h"
#include "net/buddy_notice.h"
#include "net/chat_endpoint.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"
#include "net/shaken_peers.h"
#include "platform/clock.h"

#include <cstring>
#include <string_view>

namespace {

constexpr DWORD kOptionDrawing = 0x1000000;  // on a typing notice: the peer draws on its doodle board
// A peer's shakes are shown at most once in this time, so that a flood cannot keep the window moving.
constexpr DWORD kShakeGapMs = 5000;

std::uint64_t PeerKey(const MsgPacket& packet)
{
    return (static_cast<std::uint64_t>(packet.address) << 16) | (packet.port & 0xFFFF);
}

std::string_view MacText(const MsgPacket& packet)
{
    return std::string_view(packet.macText, strnlen(packet.macText, sizeof packet.macText));
}

}  // namespace

void CMsgEngine::OnPeerTyping(const MsgPacket* packet)
{
    BuddyRecord* sender = m_buddyList.GetCount() > 0 ? m_buddyList.FindByAddress(packet) : nullptr;
    if (sender == nullptr) return;  // its window, if any, cannot be told apart
    ChatEndpoint* chat = Port().OpenChatWindow(sender, ChatShowMode::kFindOnly, ChatCreateMode::kNone);
    if (chat == nullptr) return;
    if ((packet->command & kCommandMask) == kCommandStoppedTyping) {
        chat->ShowPeerStoppedTyping(sender);
        return;
    }
    if (chat->IsShown()) chat->ShowPeerTyping(sender, (packet->command & kOptionDrawing) != 0);
}

void CMsgEngine::OnTypingQuery(const MsgPacket* packet)
{
    BuddyRecord* sender = m_buddyList.GetCount() > 0 ? m_buddyList.FindByAddress(packet) : nullptr;
    if (sender == nullptr) return;
    ChatEndpoint* chat = Port().OpenChatWindow(sender, ChatShowMode::kFindOnly, ChatCreateMode::kNone);
    if (chat == nullptr || chat->TypingAnnouncement() != 0 || m_pMsgManager == nullptr) return;
    m_pMsgManager->SendToAddr(packet->address, packet->port, kCommandStoppedTyping, "", nullptr, 0, 0);
}

void CMsgEngine::OnShake(const MsgPacket* packet)
{
    if (m_pSettings == nullptr || m_pMsgManager == nullptr) return;
    const DWORD now = GetTickCount();
    const auto last = m_lastShakeShown.find(PeerKey(*packet));
    if (last != m_lastShakeShown.end() && now - last->second < kShakeGapMs) return;
    m_lastShakeShown[PeerKey(*packet)] = now;

    if (m_pSettings->ABSENCECHECK_STR == 0)
        m_pMsgManager->SendToAddr(packet->address, packet->port, kCommandShakeDelivered, "", nullptr, 0, 0);
    if (MacText(*packet) == std::string_view(m_pMsgManager->m_macText)) return;
    BuddyRecord* sender = m_buddyList.GetCount() > 0 ? m_buddyList.FindByAddress(packet) : nullptr;
    if (sender == nullptr) return;
    ChatEndpoint* chat = Port().OpenChatWindow(sender, ChatShowMode::kFindOnly, ChatCreateMode::kHidden);
    if (chat == nullptr) return;
    chat->OnShakeReceived(TRUE);
    chat->AddNoticeLine("对方刚给您发送了一个闪屏振动.(时间" + CurrentTimeOfDay() + ")", FALSE, kNoticeLineColor);
}

void CMsgEngine::OnShakeDelivered(const MsgPacket* packet)
{
    if (!IsShakenPeer(MacText(*packet))) return;
    BuddyRecord* sender = m_buddyList.GetCount() > 0 ? m_buddyList.FindByAddress(packet) : nullptr;
    if (sender == nullptr) return;
    ChatEndpoint* chat = Port().OpenChatWindow(sender, ChatShowMode::kFindOnly, ChatCreateMode::kHidden);
    if (chat != nullptr) chat->OnShakeReceived(FALSE);
}
