/*
 * Decides what happens to a received one-to-one message before a window shows it.
 * TakeInReceivedMessage finds the sender, gathers body and offered files into one set of facts,
 * and lets the tests run in order: unknown sender, nothing to show, spam rule, shown. Each early
 * return carries the verdict set just before it. The popup and the chat log are reached through
 * the hooks in GetChatLinks, and a hook that is not set skips its step.
 */
#include "chat/received_message_intake.h"

#include "chat/chat_links.h"
#include "chat/message_body.h"
#include "chat/received_message_rules.h"
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "net/buddy_list.h"
#include "net/buddy_notice.h"
#include "net/font_tag.h"
#include "net/message_commands.h"
#include "net/chat_endpoint.h"
#include "net/msg_manager.h"
#include "net/packet_texts.h"
#include "transfer/attached_file_list.h"
#include "transfer/received_name.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

constexpr COLORREF kReceivedHeaderColour = 0xFF0000;
constexpr int kSpamNoticeLifetimeIndex = 6;
constexpr int kMessageNoticeLifetimeIndex = 7;

std::vector<ReceivedFileName> OfferedFiles(const MsgPacket& packet)
{
    std::vector<ReceivedFileName> names;
    // The file list begins where the body ends, so a body length of zero or less, or one that
    // reaches the buffer's end, leaves no valid place to read it from.
    if ((packet.command & IPMSG_FILEATTACHOPT) == 0 || packet.bodyLength <= 0 ||
        packet.bodyLength >= static_cast<LONG>(sizeof packet.data))
        return names;
    const char* list = packet.data + packet.bodyLength;
    // The search for the terminator stops at the end of the packet's buffer, so a list without one
    // is not read past it.
    const auto files = DecodeAttachedFileList(
        std::string(list, strnlen(list, sizeof packet.data - static_cast<std::size_t>(packet.bodyLength))));
    // A list that cannot be decoded counts as no files; the message itself goes on.
    if (files == nullptr) return names;
    // Shown as the peer wrote them, but with what would hide or turn the text escaped.
    for (const auto& file : files->files)
        names.push_back({EscapedNameText(file->path), ItemKind(file->attributes) == kItemFolder});
    return names;
}

ChatFont Coloured(ChatFont font, COLORREF colour)
{
    font.color = colour;
    return font;
}

// The font of a body line, read from its trailer (the standard font without one).
ChatFont BodyLineFont(std::string_view body)
{
    // The body is framed with the two blanks and the line feed it has in the log, to suit the
    // LineFeed form asked for below.
    std::string line = "  " + std::string(body) + "\n";
    return ReadFontTrailer(line, FontTrailerForm::LineFeed, DefaultChatFont());
}

// A notification popup; the link and icon are the conversation's peer's, the names in the text the
// sender's.
void ShowNotice(const BuddyRecord& sender, std::string title, std::string text, int lifetimeIndex,
                const ChatConversation& conversation)
{
    const ChatLinks& links = GetChatLinks();
    // Without settings there is no lifetime to read, so no popup appears.
    if (!links.showNotice || conversation.settings == nullptr) return;
    const int lifetime = conversation.settings->InfoDelayTime[lifetimeIndex];
    // A lifetime of zero or less turns this kind of notice off.
    if (lifetime <= 0) return;
    // Without a peer the sender's record supplies the icon, and the link below stays empty.
    const BuddyRecord& peer = conversation.peer != nullptr ? *conversation.peer : sender;
    NoticeRequest notice{std::move(title), std::move(text),
                         conversation.peer != nullptr ? BuddyNoticeLink(peer) : std::string(),
                         BuddyNoticeIcon(peer, AppHeadIconCount()), lifetime};
    notice.source = sender;
    links.showNotice(notice);
}

void LogDropped(const BuddyRecord& sender, const ReceivedMessageFacts& message)
{
    const ChatLinks& links = GetChatLinks();
    if (!links.writeChatLogPair) return;
    // The entry goes under a made-up system host, not under the sender, whose name, host and
    // address appear in the header line instead.
    HostId system;
    CopyStringN(system.userName, "系统日志", sizeof system.userName);
    CopyStringN(system.hostName, "屏蔽垃圾信息", sizeof system.hostName);
    const std::string header = SpamLogHeader(sender.displayName, sender.hostName,
                                             FormatIpAddress(ntohl(sender.address)), CurrentTimeOfDay(),
                                             message.command) +
                               "\n";
    links.writeChatLogPair(system, "系统日志", "", "", Coloured(DefaultChatFont(), kReceivedHeaderColour), header,
                           BodyLineFont(message.body), SpamLogBody(message));
}

// A dropping rule: its notice and system-log entry, the offered files released at once (the sender
// need not keep them), and the rule's answer, sent once as an automatic message.
void ApplySpamRule(const SpamRuleRecord& rule, const MsgPacket& received, const BuddyRecord& sender,
                   const ReceivedMessageFacts& message, const ChatConversation& conversation)
{
    // Notice and log come first because they need no network; a missing manager ends the function
    // only before the release and the answer.
    if (SpamRuleNotifies(rule)) {
        // Only actions 2 and 3 get here: 2 separates the parts of a file line with tabs, 3 with
        // blanks.
        const FileLineStyle style = rule.action == 2 ? FileLineStyle::Tabs : FileLineStyle::Blanks;
        ShowNotice(sender, "屏蔽信息内容通知",
                   ReceivedNoticeText(sender.displayName, sender.hostName, message.body, message, style),
                   kSpamNoticeLifetimeIndex, conversation);
    }
    if (SpamRuleLogs(rule)) LogDropped(sender, message);
    if (conversation.manager == nullptr) return;
    // The release carries the number of the packet that made the offer, which is why the packet as
    // it arrived is used.
    if (!message.files.empty())
        conversation.manager->SendNumber(&received, kCommandReleaseFiles, static_cast<int>(received.packetNumber),
                                         0, 0);
    // Peers send no receipt for an automatic answer, so it goes once, as the absence answer does.
    const std::string reply = SpamReplyText(rule, message.command);
    if (!reply.empty())
        conversation.manager->SendTo(&received, kCommandSendMsg | kOptionAutoReturn, reply.c_str(), nullptr, 0, 0);
}

}  // namespace

// Works on a copy: only colour and face name are replaced, and the size and style of the given
// font remain.
ChatFont NoticeLineFont(const ChatFont& noticeFont, COLORREF colour)
{
    ChatFont font = Coloured(noticeFont, colour);
    CopyStringN(font.lfFaceName, "宋体", sizeof font.lfFaceName);
    return font;
}

std::string NoticeLineText(const std::string& text)
{
    return "/<V> " + text + "\n";
}

void LogChatLine(const BuddyRecord& peer, const ChatFont& font, const std::string& text)
{
    // Without a log writer the line is dropped silently.
    if (const ChatLinks& links = GetChatLinks(); links.writeChatLog)
        links.writeChatLog(peer, peer.displayName, LogGroupName(peer), peer.identity, font, text);
}

TakenMessage TakeInReceivedMessage(const MsgPacket& received, const MsgPacket& readable, BOOL blockSpam,
                                   BOOL showTip, const ChatConversation& conversation)
{
    TakenMessage taken;
    // The host list is asked first and takes precedence over the chat's own record.
    const BuddyRecord* sender = conversation.hosts != nullptr && conversation.hosts->GetCount() > 0
                                    ? conversation.hosts->FindByAddress(&readable)
                                    : nullptr;
    // A message needs no place in the host list: a sender the full list refused writes through the
    // record its chat holds.
    const BuddyRecord* chatPeer = conversation.peer;
    // Address and port must both match, so another program at the same address is not taken for
    // the chat's peer.
    if (sender == nullptr && chatPeer != nullptr && chatPeer->address == readable.address &&
        chatPeer->port == readable.port)
        sender = chatPeer;
    // The verdict is still the default kUnknownSender here.
    if (sender == nullptr) return taken;
    taken.sender = sender;

    const std::string body = PacketBodyText(readable);
    // Body and command come from the deciphered packet, the files from the one that arrived, since
    // its body length marks where the list starts.
    const ReceivedMessageFacts message{body, readable.command, sender->extensionLevel != 0, OfferedFiles(received)};
    const std::string_view trimmed = TrimWhiteSpace(body);
    // Set ahead of the test so that the return on the next line carries it; a message that passes
    // gets its verdict further down.
    taken.verdict = IntakeVerdict::kIgnored;
    // Offered files save a message from being ignored: an empty text with one file goes on to the
    // spam rules and may be shown.
    if ((trimmed.empty() || trimmed.starts_with(kForeignRefusalSentence)) && message.files.empty()) return taken;

    if (blockSpam && conversation.settings != nullptr) {
        const SpamRuleRecord* rule = FindSpamRule(conversation.settings->RUBBISH_STR, message);
        // Only the first matching rule is looked at. If its action does not drop, the message
        // passes, even when a later rule would have dropped it.
        if (rule != nullptr && SpamRuleDrops(*rule)) {
            ApplySpamRule(*rule, received, *sender, message, conversation);
            taken.verdict = IntakeVerdict::kDropped;
            return taken;
        }
    }

    taken.verdict = IntakeVerdict::kShown;
    // Only a message the user is shown owes the sender a read notice.
    taken.awaitsReadNotice = (received.command & kOptionSealed) != 0;
    const std::string time = CurrentTimeOfDay();
    // A message with files but no body gets no header line, just the file notice.
    if (!body.empty()) taken.header = ReceivedHeaderLine(sender->displayName, time, message.command) + "\n";
    if (!message.files.empty())
        taken.fileNotice = ReceivedFilesNotice(sender->displayName, static_cast<int>(message.files.size()), time,
                                               message.command);
    // This comes before the test for a peer, so a conversation without one can still raise the
    // popup.
    if (showTip)
        ShowNotice(*sender, std::string(FixedFieldText(sender->displayName)),
                   ReceivedNoticeText(sender->displayName, sender->hostName,
                                      MessageGist(BodyWithoutTrailer(message), kNoticeGistBytes), message,
                                      FileLineStyle::Blanks),
                   kMessageNoticeLifetimeIndex, conversation);
    // The log is kept under the one peer, so without a peer the result is complete here.
    if (conversation.peer == nullptr) return taken;

    const BuddyRecord& peer = *conversation.peer;
    const ChatLinks& links = GetChatLinks();
    // The size of header, body and file notice together is what the hook judges; the few bytes
    // added around them when written are not counted.
    const std::size_t logBytes = taken.header.size() + body.size() + taken.fileNotice.size();
    // A refusal skips both log entries but not the message: taken is already filled and still says
    // kShown. Without the hook, logging is allowed.
    if (links.mayLogReceived && !links.mayLogReceived(peer, logBytes)) return taken;
    // Header and body are written as one pair, each with its own font: the header in the fixed
    // colour, the body in the font from its trailer, which is itself cut from the logged text.
    if (!taken.header.empty() && links.writeChatLogPair)
        links.writeChatLogPair(peer, peer.displayName, peer.peerGroup, peer.identity,
                               Coloured(DefaultChatFont(), kReceivedHeaderColour), taken.header, BodyLineFont(body),
                               "  " + std::string(BodyWithoutTrailer(message)) + "\n");
    if (!taken.fileNotice.empty())
        LogChatLine(peer, NoticeLineFont(DefaultChatFont(), kNoticeLineColor), NoticeLineText(taken.fileNotice));
    return taken;
}
