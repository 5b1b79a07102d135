// The peers' typing notices and shakes: the sender's chat window shows what the peer does, answers
// whether the user still types, and shakes when the peer shakes it. A listed peer's shakes are shown at
// most once in a few seconds (m_shakeRate), so that a flood cannot keep a window moving.
#include "common/settings.h"
#include "net/buddy_notice.h"
#include "net/chat_endpoint.h"
#include "net/engine/msg_engine_class.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/shaken_peers.h"
#include "platform/clock.h"

#include <cstring>
#include <string_view>

namespace {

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
    // A shake adds no host: one from a host that is not listed goes unnoticed.
    BuddyRecord* sender = m_buddyList.GetCount() > 0 ? m_buddyList.FindByAddress(packet) : nullptr;
    if (sender == nullptr || !m_shakeRate.Allow(HostKey(*packet), GetTickCount())) return;

    if (m_pSettings->ABSENCECHECK_STR == 0)
        m_pMsgManager->SendToAddr(packet->address, packet->port, kCommandShakeDelivered, "", nullptr, 0, 0);
    if (MacText(*packet) == std::string_view(m_pMsgManager->m_macText)) return;
    // The sender's window shakes; a sender without one gets no window from the network: the shake waits
    // in its unseen chat, within the bounds of unseen senders, as a message does.
    ChatEndpoint* chat = Port().OpenChatWindow(sender, ChatShowMode::kFindOrCreateHidden, ChatCreateMode::kNone);
    if (chat == nullptr) return;
    chat->OnShakeReceived(TRUE);
    chat->AddNoticeLine("对方刚给您发送了一个闪屏振动.(时间" + CurrentTimeOfDay() + ")", FALSE, kNoticeLineColor);
    // A window shows itself; what stays unseen (an unseen chat has no window) waits in the unread queue.
    if (chat->IsShown()) return;
    if (m_pSettings->ShakeMsgTip != 0 && Port().HasMainWindow())
        Port().BuddyViews().ShowBuddyNotice(ShakeNotice(*sender, Port().HeadIconCount(),
                                           m_pSettings->InfoDelayTime[kShakeNoticeLifetimeIndex]));
    Port().BuddyViews().QueuePendingWindow(chat, PendingKind::kChat);
}

void CMsgEngine::OnShakeDelivered(const MsgPacket* packet)
{
    if (!IsShakenPeer(MacText(*packet))) return;
    BuddyRecord* sender = m_buddyList.GetCount() > 0 ? m_buddyList.FindByAddress(packet) : nullptr;
    if (sender == nullptr) return;
    // Only the window the user shook from shakes again: the network makes none for it.
    ChatEndpoint* chat = Port().OpenChatWindow(sender, ChatShowMode::kFindOnly, ChatCreateMode::kNone);
    if (chat != nullptr) chat->OnShakeReceived(FALSE);
}
