// Answers to messages this side sent: receipts (0x21), read notices (0x30) and their answers (0x32),
// and the information answers (0x41, 0x51). Each is offered to whoever waits for it; a read notice
// is answered when asked, shown in the chat window or the log, and may raise a notice.
#include "common/chat_font.h"
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/buddy_notice.h"
#include "net/chat_endpoint.h"
#include "net/engine/msg_engine_class.h"
#include "net/engine/send_job_wnd.h"
#include "net/host_display_text.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/packet_texts.h"
#include "platform/message_box.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr char kReadNoticeText[] = "消息已打开";
constexpr char kSystemLinePrefix[] = "[系统]";
constexpr char kOpenedNoticeTitle[] = "消息打开通知";
constexpr int kOpenedNoticeLifetimeIndex = 3;

// Absence answers shown at the same time; bounded by the settings' message-box limit and, since each
// is a window nobody opened, by a few in all.
int g_openAbsenceBoxes = 0;
constexpr int kAbsenceBoxesAtOnce = 4;

// The body read as a decimal packet number, never past the buffer; 0 for an empty body.
DWORD BodyNumber(const MsgPacket& packet)
{
    return static_cast<DWORD>(std::strtoul(PacketBodyText(packet).c_str(), nullptr, 10));
}

ChatFont ReadNoticeFont()
{
    ChatFont font = DefaultChatFont();
    font.color = kNoticeLineColor;
    return font;
}

void LogReadNotice(EnginePort& port, const BuddyRecord& buddy, const std::string& line)
{
    port.WriteChatLog(buddy, buddy.displayName, LogGroupName(buddy), buddy.identity, ReadNoticeFont(), line);
}

}  // namespace

void CMsgEngine::OnMessageReply(const MsgPacket* packet)
{
    if (packet == nullptr) return;
    const DWORD command = packet->command & kCommandMask;
    std::optional<std::string> opened;
    if (command == kCommandReadMessage) {
        if (m_pMsgManager == nullptr) return;
        if ((packet->command & kOptionReadCheck) != 0)
            m_pMsgManager->SendNumber(packet, kCommandAnsReadMsg, packet->packetNumber, 0, 0);
        // Only the first notice for a sealed message sent to that host is shown or logged.
        opened = m_pMsgManager->m_sealedSent.Take(packet->address, packet->port, BodyNumber(*packet));
        if (!opened) return;
    } else if (command == kCommandAnsReadMsg) {
        const DWORD number = BodyNumber(*packet);
        Port().AnyChatWindow([&](ChatEndpoint& chat) { return chat.OnDeliveryConfirmed(packet, number); });
        return;
    } else if (!OfferReceipt(packet, command)) {
        return;
    }
    // The dispatcher records the packet after this returns: a repetition has no further effect.
    if (IsRecentPacket(packet)) return;
    if (command == kCommandSendAbsenceInfo && m_pSettings != nullptr) {
        std::string name = MakeHostDisplayText(*m_pSettings, *packet, &m_buddyList);
        name = name.substr(0, name.find('('));
        ShowAbsenceAnswer(packet, name);
    }
    if (command == kCommandReadMessage) OnReadNotice(packet, *opened);
}

BOOL CMsgEngine::OfferReceipt(const MsgPacket* packet, DWORD command)
{
    const DWORD number = command == kCommandRecvMsg ? BodyNumber(*packet) : 0;
    const BOOL byWindow = Port().AnyChatWindow(
        [&](ChatEndpoint& chat) { return chat.SendPasses().OnRecipientReceipt(packet, number); });
    // A message may wait for the same receipt in a window and in a send job: each takes it.
    BOOL byJob = FALSE;
    for (ListNode* node = m_sendJobs.GetTail(); node != nullptr && !byJob; node = m_sendJobs.GetPrev(node))
        byJob = static_cast<CSendJobWnd*>(node)->OnRecipientReceipt(packet, number);
    return byWindow || byJob;
}

void CMsgEngine::ShowAbsenceAnswer(const MsgPacket* packet, const std::string& caption)
{
    // A host that never announced itself has no absence to tell of.
    const BuddyRecord* sender = m_buddyList.GetCount() > 0 ? m_buddyList.FindByAddress(packet) : nullptr;
    if (sender == nullptr || !sender->announced) return;
    if (g_openAbsenceBoxes >= std::min(m_pSettings->RECVMAXNT_STR, kAbsenceBoxesAtOnce)) return;
    // A box that does not wait: one that waited would hold every other window of the program, the
    // notices' links included, until the user closed a box a host had made.
    ++g_openAbsenceBoxes;
    AskQuestion(GetSafeHwnd(), PacketBodyText(*packet), caption, MB_OK, [](int) { --g_openAbsenceBoxes; });
}

void CMsgEngine::OnReadNotice(const MsgPacket* packet, const std::string& gist)
{
    if (m_pSettings == nullptr || m_pSettings->OPENCHECK_STR == 0) return;
    const std::string time = CurrentTimeOfDay();
    // Several messages opened at once each get a line: the gist tells them apart.
    std::string line = std::string(kReadNoticeText) + "(" + time + ")";
    if (!gist.empty()) line += "：“" + gist + "”";
    BuddyRecord* buddy = m_buddyList.GetCount() > 0 ? m_buddyList.FindByAddress(packet) : nullptr;
    if (buddy == nullptr) return;

    long result = 0;
    const std::string shown = kSystemLinePrefix + line;
    Port().BuddyViews().FirePluginBeforeRecvMsg(PluginReceivedTextOf(*buddy, shown, ""), &result);
    switch (result) {
        case kPluginDrop:
            return;
        case kPluginLogOnly:
            LogReadNotice(Port(), *buddy, line);
            return;
        case kPluginNoticeOnly:
            ShowOpenedNotice(buddy, time);
            return;
        case kPluginLogAndNotice:
            LogReadNotice(Port(), *buddy, line);
            ShowOpenedNotice(buddy, time);
            return;
        default:
            break;
    }
    ChatEndpoint* chat = Port().OpenChatWindow(buddy, ChatShowMode::kFindOnly, ChatCreateMode::kNone);
    ShowOpenedNotice(buddy, time);
    if (chat != nullptr)
        chat->AddNoticeLine(line, FALSE, kNoticeLineColor);
    else
        LogReadNotice(Port(), *buddy, line);
}

void CMsgEngine::ShowOpenedNotice(const BuddyRecord* buddy, const std::string& time)
{
    if (buddy == nullptr || m_pSettings == nullptr || m_pSettings->OPenMsgTip == 0 ||
        GetSafeHwnd() == nullptr)
        return;
    const std::string text = std::string(FixedFieldText(buddy->displayName)) + "(" +
                             std::string(FixedFieldText(buddy->hostName)) +
                             ")已打开您的消息.\r\n消息打开时间:" + time +
                             "\r\n\r\n对方IP:" + FormatIpAddress(ntohl(buddy->address)) +
                             "\r\n对方组名:" + std::string(FixedFieldText(buddy->localGroup)) + "(" +
                             std::string(FixedFieldText(buddy->peerGroup)) + ")";
    NoticeRequest notice{kOpenedNoticeTitle, text, BuddyNoticeLink(*buddy),
                         BuddyNoticeIcon(*buddy, Port().HeadIconCount()),
                         m_pSettings->InfoDelayTime[kOpenedNoticeLifetimeIndex]};
    notice.source = *buddy;
    Port().BuddyViews().ShowBuddyNotice(notice);
}
