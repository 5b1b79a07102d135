// A group message in the window: the sender looked up, the user's spam rules, the repeat filter shared
// by every group window, the header and text shown, the quiet mode's notice and the chat log; and the
// inserter of every line of the view and its system lines.
#include "groups/group_chat_dlg.h"

#include "chat/chat_links.h"
#include "chat/message_body.h"
#include "chat/received_message_intake.h"
#include "chat/received_message_rules.h"
#include "chat/tagged_view_insert.h"
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "groups/group_chat_texts.h"
#include "groups/group_notice_links.h"
#include "groups/group_record.h"
#include "net/buddy_list.h"
#include "net/buddy_notice.h"
#include "net/font_tag.h"

#include <arpa/inet.h>


namespace {

// A received text passes the sender lookup, the spam rules and the repeat filter before it reaches
// the view, the quiet notice and the log. FALSE means it was refused, for an unknown sender or by
// a dropping rule; TRUE also covers an empty text and a repeat, which show nothing. Lines for the
// view end in InsertTaggedMessage, which can log them too; a received message passes FALSE there
// because WriteGroupLog records its header and text together.
constexpr int kQuietNoticeLifetime = 6;    // InfoDelayTime7
// Counted from zero, so 5 reads the sixth entry of InfoDelayTime.
constexpr int kBlockedNoticeLifetime = 5;  // InfoDelayTime6

int SenderIcon(const BuddyRecord& sender)
{
    const ImageList* images = AppHeadImages(FALSE);
    return BuddyNoticeIcon(sender, images != nullptr ? static_cast<int>(images->size()) : 0);
}

ChatFont InColour(ChatFont font, COLORREF colour)
{
    font.color = colour;
    return font;
}

}  // namespace

// The sender and the text come from m_recvPacket, which must be filled before the call; the packet
// argument supplies the command and the source of the notices.
BOOL CGroupChatDlg::ShowRecvMessage(const MsgPacket* packet, BOOL quiet)
{
    if (m_pBuddyList == nullptr || packet == nullptr) return FALSE;
    const BuddyRecord* sender = m_pBuddyList->FindByAddress(&m_recvPacket);
    if (sender == nullptr) return FALSE;

    const std::string text(FixedFieldText(m_recvPacket.data));
    const ReceivedMessageFacts facts{text, packet->command, sender->extensionLevel != 0, {}};
    const std::string time = CurrentTimeOfDay();
    const std::string senderName(FixedFieldText(sender->displayName));
    const std::string roomName = RecordText(m_group.name);
    const ChatFont headerFont = InColour(m_baseFont, kGroupPeerHeaderColour);
    std::string plain(BodyWithoutTrailer(facts));
    // ReadFontTrailer works on this copy, so that text keeps its font trailer for
    // AppendTrailerText, which reads the font from it again.
    std::string trailed = text;
    const ChatFont textFont = ReadFontTrailer(trailed, FontTrailerForm::Bare, m_baseFont);

    if (m_pSettings != nullptr) {
        // A rule that matches without dropping has no effect here: the message goes on as usual.
        if (const SpamRuleRecord* rule = FindSpamRule(m_pSettings->RUBBISH_STR, facts);
            rule != nullptr && SpamRuleDrops(*rule)) {
            const ChatLinks& links = GetChatLinks();
            const std::string host(FixedFieldText(sender->hostName));
            // Notice and log are separate choices of the rule, so a message can be dropped with
            // both, one or neither.
            if (SpamRuleNotifies(*rule) && links.showNotice)
                links.showNotice({.title = "屏蔽信息内容通知",
                                  .text = GroupBlockedNoticeText(senderName, host, text, packet->command),
                                  .link = GroupNoticeLink(m_group.id),
                                  .icon = SenderIcon(*sender),
                                  .lifetime = m_pSettings->InfoDelayTime[kBlockedNoticeLifetime],
                                  .source = *packet});
            // The entry carries the system log's name but is still filed under this room's peer
            // and number. The address is kept in network byte order, so ntohl turns it before
            // formatting.
            if (SpamRuleLogs(*rule))
                WriteGroupLog("系统日志", "", headerFont,
                              GroupBlockedLogHeader(senderName, host, FormatIpAddress(ntohl(sender->address)), time,
                                                    packet->command) +
                                  "\n",
                              textFont, "  " + plain + "\n");
            return FALSE;
        }
    }
    if (text.empty()) return TRUE;

    const std::string_view senderKey = FixedFieldText(sender->identity);
    // This comes after the spam rules, so a dropped message never reaches the repeat filter. A
    // repeat leaves before the view, the notice and the log.
    const std::string header = GroupHeaderLine(senderName, senderKey, time);
    // Two members of one name are told apart by their keys, which the header no longer shows.
    if (IsRepeatOfLastGroupMessage(std::string(senderKey) + " " + header, text)) return TRUE;
    AppendStyledText(headerFont, header + "\n", FALSE, kTagPicturesReceived);
    // The line feed is added behind the trailer, which is why AppendTrailerText reads the LineFeed
    // form while the font above is read in the Bare form.
    AppendTrailerText("  " + text + "\n", FALSE, kTagPicturesReceived);

    const ChatLinks& links = GetChatLinks();
    if (quiet && links.showNotice)
        links.showNotice(
            {.title = GroupQuietNoticeTitle(roomName),
             .text = GroupQuietNoticeText(senderName, time, MessageGist(plain, kNoticeGistBytes)),
             .link = GroupNoticeLink(m_group.id),
             .icon = SenderIcon(*sender),
             .lifetime = m_pSettings != nullptr ? m_pSettings->InfoDelayTime[kQuietNoticeLifetime] : 0,
             .source = *packet});
    WriteGroupLog(roomName, roomName, headerFont, header + "\n", textFont, "  " + plain + "\n");
    return TRUE;
}

void CGroupChatDlg::InsertTaggedMessage(const ChatFont* font, const std::string& text, BOOL writeLog,
                                        int pictureSource)
{
    // A null font means the standard font, for the view and the log alike.
    const ChatFont& shownFont = font != nullptr ? *font : m_baseFont;
    AppendTaggedText(m_viewMsg, &m_editInput, m_pSettings, shownFont, text, pictureSource);
    if (writeLog == FALSE) return;
    const ChatLinks& links = GetChatLinks();
    if (!links.writeChatLog) return;
    const std::string roomName = RecordText(m_group.name);
    links.writeChatLog(GroupLogPeer(m_group.id), roomName, roomName, std::to_string(m_group.id), shownFont, text);
}

void CGroupChatDlg::AddNoticeLine(const std::string& text, COLORREF colour)
{
    // TRUE sends the notice line to the chat log as well, since no WriteGroupLog call accompanies
    // it.
    AppendStyledText(NoticeLineFont(m_baseFont, colour), NoticeLineText(text), TRUE, kTagPicturesFromInput);
}
