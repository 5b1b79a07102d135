// A received message as the user sees it in the one-to-one window: the spam rules first, then the
// header line, the body in the sender's font, the notice about offered files, the chat log and the
// popup. System lines of every subsystem go through AddNoticeLine.
#include "chat/chat_dlg.h"
#include "chat/chat_links.h"
#include "chat/received_message_rules.h"
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "net/buddy_list.h"
#include "net/buddy_notice.h"
#include "net/font_tag.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/packet_texts.h"
#include "transfer/attached_file_list.h"

#include <arpa/inet.h>

namespace {

constexpr COLORREF kReceivedHeaderColour = 0xFF0000;
constexpr int kSpamNoticeLifetimeIndex = 6;
constexpr int kMessageNoticeLifetimeIndex = 7;

std::vector<ReceivedFileName> OfferedFiles(const MsgPacket& packet)
{
    std::vector<ReceivedFileName> names;
    if ((packet.command & IPMSG_FILEATTACHOPT) == 0 || packet.bodyLength <= 0 ||
        packet.bodyLength >= static_cast<LONG>(sizeof packet.data))
        return names;
    const char* list = packet.data + packet.bodyLength;
    const auto files = DecodeAttachedFileList(
        std::string(list, strnlen(list, sizeof packet.data - static_cast<std::size_t>(packet.bodyLength))));
    if (files == nullptr) return names;
    for (const auto& file : files->files)
        names.push_back({file->path, ItemKind(file->attributes) == kItemFolder});
    return names;
}

ChatFont Coloured(ChatFont font, COLORREF colour)
{
    font.color = colour;
    return font;
}

// The font of a body line, read from its trailer (the standard font without one).
ChatFont BodyLineFont(const std::string& body)
{
    std::string line = "  " + body + "\n";
    return ReadFontTrailer(line, FontTrailerForm::LineFeed, DefaultChatFont());
}

}  // namespace

BOOL CChatDlg::ShowRecvMessage(const MsgPacket* packet, BOOL blockSpam, BOOL showTip)
{
    if (packet == nullptr) return FALSE;
    if (!IsInitialized())
        Attach(m_pMsgManager, m_pBuddyList, m_pSettings, m_pMessageHook, nullptr, m_pFileShareManager);
    // Recorded before any rule can drop the message, so that its read notice still goes out.
    RememberSealedMessage(*packet);
    BuddyRecord* sender = m_pBuddyList != nullptr && m_pBuddyList->GetCount() > 0
                              ? m_pBuddyList->FindByAddress(&m_recvPacket)
                              : nullptr;
    if (sender == nullptr) return FALSE;

    const std::string body = PacketBodyText(m_recvPacket);
    const ReceivedMessageFacts message{body, m_recvPacket.command, sender->extensionLevel != 0,
                                       OfferedFiles(*packet)};
    m_strLastRecvText = std::string(TrimWhiteSpace(body));
    if ((m_strLastRecvText.empty() || m_strLastRecvText.starts_with(kForeignRefusalSentence)) &&
        message.files.empty())
        return FALSE;

    if (blockSpam && m_pSettings != nullptr) {
        const SpamRuleRecord* rule = FindSpamRule(m_pSettings->RUBBISH_STR, message);
        if (rule != nullptr && SpamRuleDrops(*rule)) {
            ApplySpamRule(*rule, *sender, message, packet->packetNumber);
            return FALSE;
        }
    }

    const std::string time = CurrentTimeOfDay();
    if (!body.empty()) {
        const ChatFont headerFont = Coloured(m_noticeFont, kReceivedHeaderColour);
        const std::string header = ReceivedHeaderLine(sender->displayName, time, message.command) + "\n";
        InsertTextInFont(headerFont, header, FALSE, kPicturesReceived);
        InsertBodyWithTrailer("  " + body + "\n", FALSE, kPicturesReceived);
        if (m_peers.size() == 1) {
            const BuddyRecord& peer = *m_peers.front();
            if (const ChatLinks& links = GetChatLinks(); links.writeChatLogPair)
                links.writeChatLogPair(peer, peer.displayName, peer.peerGroup, peer.identity, headerFont, header,
                                       BodyLineFont(body),
                                       "  " + std::string(BodyWithoutTrailer(message)) + "\n");
        }
    }
    if (!message.files.empty()) {
        TakeFileOffer(*packet);
        m_strFileNotice = ReceivedFilesNotice(sender->displayName, static_cast<int>(message.files.size()), time,
                                              message.command);
        AddNoticeLine(m_strFileNotice, FALSE, kNoticeLineColor);
    }
    if (showTip)
        ShowMessageNotice(*sender, FixedFieldText(sender->displayName),
                          ReceivedNoticeText(sender->displayName, sender->hostName, BodyWithoutTrailer(message),
                                             message, FileLineStyle::Blanks),
                          kMessageNoticeLifetimeIndex);
    return TRUE;
}

void CChatDlg::ApplySpamRule(const SpamRuleRecord& rule, const BuddyRecord& sender,
                             const ReceivedMessageFacts& message, LONG packetNo)
{
    if (SpamRuleNotifies(rule)) {
        const FileLineStyle style = rule.action == 2 ? FileLineStyle::Tabs : FileLineStyle::Blanks;
        ShowMessageNotice(sender, "屏蔽信息内容通知",
                          ReceivedNoticeText(sender.displayName, sender.hostName, message.body, message, style),
                          kSpamNoticeLifetimeIndex);
    }
    if (SpamRuleLogs(rule)) {
        HostId system;
        CopyStringN(system.userName, "系统日志", sizeof system.userName);
        CopyStringN(system.hostName, "屏蔽垃圾信息", sizeof system.hostName);
        const std::string header = SpamLogHeader(sender.displayName, sender.hostName,
                                                 FormatIpAddress(ntohl(sender.address)), CurrentTimeOfDay(),
                                                 message.command) +
                                   "\n";
        if (const ChatLinks& links = GetChatLinks(); links.writeChatLogPair)
            links.writeChatLogPair(system, "系统日志", "", "", Coloured(m_noticeFont, kReceivedHeaderColour), header,
                                   BodyLineFont(std::string(message.body)), SpamLogBody(message));
    }
    // The offered files are released at once: the sender need not keep them for a dropped message.
    if (!message.files.empty() && m_pMsgManager != nullptr)
        m_pMsgManager->SendNumber(&m_recvPacket, kCommandReleaseFiles, static_cast<int>(packetNo), 0, 0);
    const std::string reply = SpamReplyText(rule, message.command);
    if (!reply.empty()) SendChatMessage(reply, 0, FALSE, FALSE, FALSE, kOptionAutoReturn);
}

void CChatDlg::ShowMessageNotice(const BuddyRecord& sender, std::string_view title,
                                 const std::string& text, int lifetimeIndex)
{
    const ChatLinks& links = GetChatLinks();
    if (!links.showNotice || m_pSettings == nullptr) return;
    const int lifetime = m_pSettings->InfoDelayTime[lifetimeIndex];
    if (lifetime <= 0) return;
    // The link and icon are the window's peer's; the names in the text are the sender's.
    const BuddyRecord& peer = m_peers.empty() ? sender : *m_peers.front();
    links.showNotice({std::string(title), text, m_peers.empty() ? std::string() : BuddyNoticeLink(peer),
                      BuddyNoticeIcon(peer, AppHeadIconCount()), lifetime});
}

void CChatDlg::AddNoticeLine(const std::string& text, BOOL show, COLORREF colour)
{
    if (GetSafeHwnd() == nullptr) return;
    ChatFont font = Coloured(m_noticeFont, colour);
    CopyStringN(font.lfFaceName, "宋体", sizeof font.lfFaceName);
    InsertTextInFont(font, "/<V> " + text + "\n", TRUE, kPicturesFromInput);
    if (show) ShowAndActivate(FALSE);
}
