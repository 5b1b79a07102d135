// The one-to-one window's message flow without the engine: a received message in the view and the
// log, the spam rules' drops and answers, sending with its echo and cut, typing notices and shakes.
#include "chat/chat_dlg.h"
#include "chat/chat_links.h"
#include "chat/received_message_rules.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/buddy_list.h"
#include "net/font_tag.h"
#include "net/list_update_count.h"
#include "net/message_commands.h"
#include "net/shaken_peers.h"
#include "controls/skinned_caption.h"
#include "controls/win_rect.h"
#include "transfer/file_share_manager.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "support/pump_events.h"
#include "support/shown_tooltip.h"
#include "support/test_folder.h"
#include "support/recording_msg_manager.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// "你好" in bold red 黑体, as an extended client sends it.
std::string Trailed()
{
    ChatFont font = DefaultChatFont();
    font.lfWeight = 700;
    // A COLORREF keeps red in its low byte, so this value is the pure red that the view test
    // expects as QColor(255, 0, 0).
    font.color = 0x0000FF;
    CopyStringN(font.lfFaceName, "黑体", sizeof font.lfFaceName);
    return "你好" + MakeFontTrailer(font);
}

// One line as the log links receive it. A message with its heading arrives through the pair link
// and becomes two of these, the heading first, so a single shown message leaves two entries in the
// fixture's list.
struct LoggedLine {
    std::string userName, group, text;
    COLORREF colour;
};

// Joins one chat window to one buddy and records what leaves the window: datagrams collect in the
// manager, while log lines, notices and recent contacts collect in the vectors below through the
// registered links. Tests feed packets in with Receive, drive the window's handlers directly and
// read the answers with Sent.
class ChatMessageFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.ResetToDefaults();
        settings.InfoDelayTime[6] = settings.InfoDelayTime[7] = 5;
        hosts.EnableIndex(kAddressIndex);
        peer = new BuddyRecord;
        // The fixture holds its own reference to the buddy and gives it back in TearDown, after
        // the buddy has left the host list.
        RetainBuddy(peer);
        std::strcpy(peer->userName, "li");
        std::strcpy(peer->hostName, "LIPC");
        std::strcpy(peer->displayName, "小李");
        std::strcpy(peer->peerGroup, "研发部");
        std::strcpy(peer->identity, "AABBCCDDEE17");
        // Address and port are kept in network byte order. FromPeer copies them into its packets
        // unchanged, so the two sides compare equal without any conversion.
        peer->address = inet_addr("198.18.0.7");
        peer->port = htons(2425);
        peer->extensionLevel = 4;
        hosts.Add(peer);
        chat.CreateWindowHandle();
        chat.AddPeer(peer);
        chat.Attach({.manager = &manager, .hosts = &hosts, .settings = &settings});
        ChatLinks links;
        links.writeChatLog = [this](const HostId& host, const std::string&, const std::string& group,
                                    const std::string&, const ChatFont& font, const std::string& text) {
            logged.push_back({host.userName, group, text, font.color});
        };
        // Pushing the heading before the text is what lets the tests read logged[0] as the heading
        // and logged[1] as the body.
        links.writeChatLogPair = [this](const HostId& host, const std::string&, const std::string& group,
                                        const std::string&, const ChatFont& headingFont,
                                        const std::string& heading, const ChatFont& textFont,
                                        const std::string& text) {
            logged.push_back({host.userName, group, heading, headingFont.color});
            logged.push_back({host.userName, group, text, textFont.color});
        };
        links.showNotice = [this](const NoticeRequest& notice) { notices.push_back(notice); };
        links.addRecentContact = [this](const BuddyRecord* contact, ContactBy by) {
            recentContacts.push_back({contact, by});
        };
        RegisterChatLinks(std::move(links));
        // Datagrams sent while the window was being set up are dropped, so each test counts from
        // an empty list.
        manager.sent.clear();
    }
    // The links go first because their lambdas point into this fixture, while the registration is
    // global and would outlive it. The buddy leaves the list before its reference is released.
    void TearDown() override
    {
        RegisterChatLinks({});
        hosts.Remove(peer);
        ReleaseBuddy(peer);
    }

    // Builds a packet that matches the buddy in name, address and port; a test that needs a
    // stranger changes the result. The body must fit into packet.data and hold no null byte,
    // because bodyLength counts all of it while the copy stops at either.
    MsgPacket FromPeer(DWORD command, const std::string& body, LONG number = 500)
    {
        MsgPacket packet;
        std::strcpy(packet.userName, "li");
        std::strcpy(packet.hostName, "LIPC");
        packet.address = peer->address;
        packet.port = peer->port;
        packet.command = command;
        packet.packetNumber = number;
        packet.extensionLevel = 4;
        std::snprintf(packet.data, sizeof packet.data, "%s", body.c_str());
        packet.bodyLength = static_cast<LONG>(body.size());
        return packet;
    }
    // Hands the packet to the window in two steps, first taking the message and then showing it.
    // The result is that of the second step: false means that the message was not shown.
    BOOL Receive(const MsgPacket& packet, BOOL blockSpam = FALSE, BOOL showTip = FALSE)
    {
        chat.TakeReceivedMessage(&packet);
        return chat.ShowRecvMessage(&packet, blockSpam, showTip);
    }
    // Runs the recorded datagrams through the manager's own parser, so tests see what a receiver
    // would read. The list is emptied on the way, and a second call returns only what was sent
    // since. A datagram that does not parse fails the test but still counts in the result.
    std::vector<MsgPacket> Sent()
    {
        std::vector<MsgPacket> packets;
        for (const SentDatagram& datagram : manager.sent) {
            RecvBuffer buffer;
            FillReceiveBuffer(datagram.bytes, manager.m_localAddress, manager.m_port, &buffer);
            MsgPacket packet;
            EXPECT_TRUE(manager.ParsePacket(&buffer, &packet));
            packets.push_back(packet);
        }
        manager.sent.clear();
        return packets;
    }
    // The view holds Unicode, while the expectations are GBK byte strings, so the text is
    // converted back before it is searched.
    std::string ViewText() const { return QStringToGbk(chat.m_viewMsg.toPlainText()); }
    void AddSpamRule(const char* content, int matchMode, int action, const char* reply = "")
    {
        SpamRuleRecord rule;
        CopyStringN(rule.content, content, sizeof rule.content);
        // The answer to a dropped message travels in the rule's note field; an empty one is the
        // default here.
        CopyStringN(rule.note, reply, sizeof rule.note);
        rule.matchMode = matchMode;
        rule.action = action;
        settings.RUBBISH_STR.push_back(rule);
    }

    // Members are destroyed in reverse order, so the window goes while the settings, host list and
    // manager it was attached to still exist. Keep it declared after them.
    CSettings settings;
    CBuddyList hosts;
    RecordingMsgManager manager;
    BuddyRecord* peer = nullptr;
    CChatDlg chat;
    std::vector<LoggedLine> logged;
    std::vector<NoticeRequest> notices;
    std::vector<std::pair<const BuddyRecord*, ContactBy>> recentContacts;
};

TEST_F(ChatMessageFlowTest, AReceivedMessageShowsInTheSendersFontAndReachesTheLogWithoutItsTrailer)
{
    ASSERT_TRUE(Receive(FromPeer(kCommandMessageWithCheck, Trailed()), FALSE, TRUE));
    const std::string view = ViewText();
    EXPECT_NE(view.find("小李 "), std::string::npos) << view;
    EXPECT_NE(view.find("  你好\n"), std::string::npos) << view;
    EXPECT_EQ(view.find("{/font;"), std::string::npos) << view;
    // The raw text is kept with its trailer, although the view and the log get the text without
    // it.
    EXPECT_EQ(chat.m_strLastRecvText, Trailed());

    // The body's run is drawn in the trailer's font and colour (0x0000FF: red).
    QTextCursor cursor(chat.m_viewMsg.document());
    // In Qt a cursor's charFormat describes the character before it, so the cursor is set one
    // place after the start of the body, not on it.
    cursor.setPosition(static_cast<int>(chat.m_viewMsg.toPlainText().indexOf(GbkToQString("你好"))) + 1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);

    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].colour, 0xFF0000u);
    EXPECT_EQ(logged[0].group, "研发部");
    EXPECT_EQ(logged[1].text, "  你好\n");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "小李");
    EXPECT_EQ(notices[0].text, "发送人:小李(LIPC)\r\n发送内容:你好\r\n");
    EXPECT_EQ(notices[0].link, "#MAC:AABBCCDDEE17");
    EXPECT_EQ(recentContacts, (std::vector<std::pair<const BuddyRecord*, ContactBy>>{{peer, ContactBy::kHearing}}));
}

TEST_F(ChatMessageFlowTest, EmptyUnknownAndRefusalMessagesAreNotShown)
{
    EXPECT_FALSE(Receive(FromPeer(kCommandMessageWithCheck, " \r\n ")));
    // The refusal is recognised although dots follow the known sentence, so the text need not
    // equal it.
    EXPECT_FALSE(Receive(FromPeer(kCommandMessageWithCheck, std::string(kForeignRefusalSentence) + "...")));
    // Login and host name are still the buddy's; the address alone differs, and that is enough to
    // make the sender unknown.
    MsgPacket stranger = FromPeer(kCommandMessageWithCheck | kOptionSealed, "hi", 77);
    stranger.address = inet_addr("198.18.0.99");
    EXPECT_FALSE(Receive(stranger));
    // The user never saw it: no read notice is owed.
    EXPECT_TRUE(chat.m_sealedPacketNos.empty());
    EXPECT_TRUE(ViewText().empty());
    EXPECT_TRUE(logged.empty());
    EXPECT_TRUE(recentContacts.empty());
}

TEST_F(ChatMessageFlowTest, SpamRulesDropLogNotifyAndAnswerButNeverAnAutomaticMessage)
{
    // This match mode finds the word at the end of a text as well as at its start, as the two
    // messages below show. The blank at the end of the reply is missing from the datagram checked
    // later, so the answer is trimmed before it is sent.
    AddSpamRule("广告", 1, 3, "不收广告 ");
    ASSERT_FALSE(Receive(FromPeer(kCommandMessageWithCheck | kOptionSealed, "买广告", 90), TRUE));
    EXPECT_TRUE(ViewText().empty());
    EXPECT_TRUE(chat.m_sealedPacketNos.empty());
    // Logged under the system pseudo-host, noticed, and answered once, marked as automatic.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].userName, "系统日志");
    EXPECT_EQ(logged[1].text, "  买广告\n");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "屏蔽信息内容通知");
    std::vector<MsgPacket> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command & kCommandMask, kCommandSendMsg);
    EXPECT_TRUE(sent[0].command & kOptionAutoReturn);
    EXPECT_STREQ(sent[0].data, "不收广告");

    // The peer's automatic answer is dropped too, but not answered again.
    EXPECT_FALSE(Receive(FromPeer(kCommandMessageWithCheck | kOptionAutoReturn, "广告回复"), TRUE));
    // If automatic answers were answered as well, two programs with matching rules could go on
    // replying to each other without end.
    EXPECT_TRUE(Sent().empty());
    // Without filtering the same text shows.
    EXPECT_TRUE(Receive(FromPeer(kCommandMessageWithCheck, "买广告"), FALSE));
}

TEST_F(ChatMessageFlowTest, SendEchoesTheWholeTextAndSendsItCutOnAWholeCharacter)
{
    peer->optionBits = 0;  // plain delivery, so the body can be read off the datagram
    // 7679 bytes, then a double-byte character across the 7680-byte limit.
    std::string head = "a";
    // One byte and 3839 characters of two bytes make 7679. The next character would need bytes
    // 7680 and 7681, so it has to be dropped whole, and exactly this head is what arrives.
    for (int i = 0; i < 3839; ++i) head += "好";
    const std::string text = head + "尾";
    chat.m_editInput.ClearAndSetText(text);
    manager.sent.clear();  // the typing notice
    chat.OnSend();
    std::vector<MsgPacket> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command & kCommandMask, kCommandSendMsg);
    EXPECT_EQ(std::string(sent[0].data), head);
    // This pair of characters spans the cut, so finding it proves that the view shows the text
    // beyond what was sent.
    EXPECT_NE(ViewText().find("好尾"), std::string::npos);
    ASSERT_EQ(logged.size(), 2u);
    // Read as a COLORREF this is red 0, green 0x82 and blue 0x42: a green heading for the user's
    // own messages, where a received one has the blue 0xFF0000.
    EXPECT_EQ(logged[0].colour, 0x428200u);
    EXPECT_EQ(logged[1].text, "  " + text + "\n");
    EXPECT_TRUE(chat.m_editInput.toPlainText().isEmpty());
    EXPECT_EQ(chat.m_nTypingState, 0);
    EXPECT_EQ(recentContacts, (std::vector<std::pair<const BuddyRecord*, ContactBy>>{{peer, ContactBy::kWriting}}));
}

// A send refused as busy (the buddy lists are being rebuilt) shows and logs nothing and keeps the
// text; the retry shows and logs it once.
TEST_F(ChatMessageFlowTest, ASendRefusedAsBusyIsNeitherShownNorLoggedAndTheRetryOnce)
{
    std::vector<std::string> boxes;
    // The script answers the message box in place of a user. It refers to the local list, so it
    // has to be removed again before this test returns.
    SetPromptScript([&](const PromptRecord& box) {
        boxes.push_back(box.text);
        return IDOK;
    });
    chat.m_editInput.ClearAndSetText("再试一次");
    manager.sent.clear();  // the typing notice
    // The counter is global, and a value above zero makes the window refuse to send. It must be
    // brought back down straight after the attempt, or the retry below and later tests would be
    // refused too.
    ++ListUpdateCount;
    chat.OnSend();
    --ListUpdateCount;
    SetPromptScript({});
    EXPECT_EQ(boxes, std::vector<std::string>{"正忙...正稍候重试!"});
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(ViewText().find("再试一次"), std::string::npos);
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(QStringToGbk(chat.m_editInput.toPlainText()), "再试一次");

    chat.OnSend();
    EXPECT_EQ(Sent().size(), 1u);
    const std::string view = ViewText();
    EXPECT_NE(view.find("再试一次"), std::string::npos);
    // The first and the last occurrence are at the same place only when the text stands there
    // once.
    EXPECT_EQ(view.find("再试一次"), view.rfind("再试一次")) << "shown once";
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1].text, "  再试一次\n");
}

TEST_F(ChatMessageFlowTest, TheFontTrailerGoesOnlyToAnExtendedPeerWithAnotherFont)
{
    peer->optionBits = 0;
    struct Case {
        int level;
        bool ownFont;
        bool trailer;
    };
    // Both conditions are needed: level 4 with a changed colour gives a trailer, level 4 with the
    // default font gives none, and level 0 gives none even with a changed colour.
    for (const Case c : {Case{4, true, true}, Case{4, false, false}, Case{0, true, false}}) {
        peer->extensionLevel = c.level;
        // The font belongs to the window and outlasts a round, so it is reset before each case;
        // otherwise the red of the first would still be set in the second.
        chat.m_chatFont = DefaultChatFont();
        if (c.ownFont) chat.m_chatFont.color = 0x0000FF;
        chat.m_editInput.ClearAndSetText("hi");
        manager.sent.clear();
        chat.OnSend();
        std::vector<MsgPacket> sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(std::string(sent[0].data).find("{/font;") != std::string::npos, c.trailer) << c.level;
    }
    // A text too long for the limit is cut before its trailer, which arrives whole.
    peer->extensionLevel = 4;
    chat.m_chatFont.color = 0x0000FF;
    std::string longText;
    // 4000 characters of two bytes are 8000 bytes, over the 7680-byte limit even before the
    // trailer is added.
    for (int i = 0; i < 4000; ++i) longText += "好";
    chat.m_editInput.ClearAndSetText(longText);
    manager.sent.clear();
    chat.OnSend();
    std::vector<MsgPacket> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string body = sent[0].data;
    const std::string trailer = MakeFontTrailer(chat.m_chatFont);
    EXPECT_LT(body.size(), 7680u);
    ASSERT_GT(body.size(), trailer.size());
    // The receiver needs the complete trailer to restore the font, so the room for it has to come
    // out of the text. What stands before it must be an unbroken start of the long text, and an
    // even length shows that no two-byte character was split.
    EXPECT_EQ(body.substr(body.size() - trailer.size()), trailer);
    const std::string kept = body.substr(0, body.size() - trailer.size());
    EXPECT_EQ(longText.rfind(kept, 0), 0u);
    EXPECT_EQ(kept.size() % 2, 0u) << "cut on a whole character";
    EXPECT_NE(ViewText().find(longText), std::string::npos) << "the view shows the whole text";
    // Nothing to send: no datagram.
    chat.m_editInput.ClearAndSetText("");
    chat.OnSend();
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ChatMessageFlowTest, APictureInTheInputBoxFollowsTheMessageInChunksUnlessThePeerRefusesThem)
{
    const std::string folder = FreshTestFolder();
    std::snprintf(settings.SYSWORKDIR_STR, sizeof settings.SYSWORKDIR_STR, "%s", folder.c_str());
    peer->optionBits = 0;
    QImage drawing(40, 30, QImage::Format_RGB32);
    drawing.fill(Qt::red);
    struct Case {
        DWORD peerStatus;
        bool chunks;
    };
    // Status bit 0x10 is the peer's refusal of pictures. Only the chunks depend on it: the message
    // itself goes out in both cases with the same mark after its text.
    for (const Case c : {Case{0, true}, Case{0x10, false}}) {
        peer->status = c.peerStatus;
        chat.m_editInput.ClearAndSetText("看图");
        // The number differs between the rounds, 0x12345 and then 0x12355, so the second picture
        // is not taken for the first.
        chat.m_editInput.InsertBitmap(drawing, 0x12345 + c.peerStatus);
        manager.sent.clear();
        chat.OnSend();
        int messages = 0, chunks = 0;
        // The text message and the picture chunks share one list of datagrams and are told apart
        // by the masked command. Other commands, such as typing notices, are passed over.
        for (const MsgPacket& packet : Sent()) {
            if ((packet.command & kCommandMask) == kCommandSendMsg) {
                ++messages;
                EXPECT_EQ(std::string(packet.data).rfind("看图/~#>", 0), 0u) << packet.data;
            }
            if ((packet.command & kCommandMask) == kCommandPictureChunk) ++chunks;
        }
        EXPECT_EQ(messages, 1) << c.peerStatus;
        EXPECT_EQ(chunks > 0, c.chunks) << c.peerStatus;
        EXPECT_TRUE(chat.m_editInput.toPlainText().isEmpty());
    }
    EXPECT_NE(ViewText().find("对方屏蔽了图片和表情接收功能"), std::string::npos);
}

TEST_F(ChatMessageFlowTest, AnInvisibleUserAnnouncesItselfToAPlainPeerBeforeWriting)
{
    peer->optionBits = 0;
    std::vector<DWORD> announced;
    // Registering replaces the whole set, so the current links are copied and only one is changed;
    // the fixture's recording links stay in place.
    ChatLinks links = GetChatLinks();
    links.announceTo = [&](const HostId& to) { announced.push_back(to.address); };
    RegisterChatLinks(links);
    struct Case {
        DWORD status;
        int level;
        bool announces;
    };
    // Only an invisible user writing to a level 0 peer is announced. Raising the peer to level 4
    // or making the user visible is each enough to prevent it.
    for (const Case c : {Case{kStatusInvisible, 0, true}, Case{kStatusInvisible, 4, false}, Case{0, 0, false}}) {
        settings.StatusValue = c.status;
        peer->extensionLevel = c.level;
        announced.clear();
        chat.m_editInput.ClearAndSetText("hi");
        chat.OnSend();
        // Comparing the whole list also checks that the announcement goes out once and to the
        // right address.
        EXPECT_EQ(announced, c.announces ? std::vector<DWORD>{peer->address} : std::vector<DWORD>{})
            << c.status << " " << c.level;
    }
}

TEST_F(ChatMessageFlowTest, ClosingTheWindowReportsItsShownSealedMessagesRead)
{
    ASSERT_TRUE(Receive(FromPeer(kCommandMessageWithCheck | kOptionSealed | kOptionReadCheck, "密封", 321)));
    // The list is emptied after the message has been shown, so whatever is found below was sent by
    // the closing itself.
    manager.sent.clear();
    chat.SendMessage(WM_COMMAND, kChatClose, 0);
    std::vector<MsgPacket> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, kCommandReadMessage | kOptionReadCheck);
    // The read notice names the message by its packet number in decimal text: number 321 on the
    // way in comes back as the body "321".
    EXPECT_STREQ(sent[0].data, "321");
    EXPECT_TRUE(chat.m_sealedPacketNos.empty());
}

TEST_F(ChatMessageFlowTest, TypingNoticesGoOnceEachWayAndStopWhenIdleOrSent)
{
    // The second input change sends nothing because typing is already announced. Drawing is
    // announced separately with an extra bit on the same command, and the idle timer ends both
    // with a single stop notice, which leaves the announcement state at 0.
    chat.OnInputChange();
    chat.OnInputChange();
    chat.OnDoodleActivity();
    chat.OnTimer(kTypingIdleTimer);
    std::vector<DWORD> commands;
    for (const MsgPacket& packet : Sent()) commands.push_back(packet.command);
    EXPECT_EQ(commands, (std::vector<DWORD>{kCommandTyping, kCommandTyping | 0x1000000, kCommandStoppedTyping}));
    EXPECT_EQ(chat.TypingAnnouncement(), 0);

    // With the setting off, the change is not announced at all, although the stop notice has just
    // cleared the state and a new one would otherwise be due.
    settings.ShowInputStatus = 0;
    chat.OnInputChange();
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ChatMessageFlowTest, PeerTypingShowsInTheCaptionUntilItStops)
{
    // The flag chooses the wording: FALSE is typing, TRUE is drawing. The later call replaces the
    // earlier caption, and the stop notice brings back the normal one with address and group.
    chat.ShowPeerTyping(peer, FALSE);
    EXPECT_EQ(QStringToGbk(chat.windowTitle()), "正在输入 - 小李(LIPC)");
    chat.ShowPeerTyping(peer, TRUE);
    EXPECT_EQ(QStringToGbk(chat.windowTitle()), "正在涂鸦 - 小李(LIPC)");
    chat.ShowPeerStoppedTyping(peer);
    EXPECT_EQ(QStringToGbk(chat.windowTitle()), "与 小李(LIPC) 对话中 (IP:198.18.0.7) 组名:研发部");
}

// The caption and the header above the messages name the same group: the user's own group of the buddy
// with the one it announces.
TEST_F(ChatMessageFlowTest, TheCaptionAndTheHeaderNameTheSameGroup)
{
    std::strcpy(peer->localGroup, "同事");
    // This call rebuilds the normal caption, which is how the group set above gets into it. The
    // user's own group comes first and the announced one follows in brackets; without an own group
    // the announced one stands alone, as in the test before.
    chat.ShowPeerStoppedTyping(peer);
    chat.UpdateTitleLink(RECT{});
    EXPECT_EQ(QStringToGbk(chat.windowTitle()), "与 小李(LIPC) 对话中 (IP:198.18.0.7) 组名:同事(研发部)");
    EXPECT_TRUE(chat.m_linkTitle.GetURL().ends_with(" 组名:同事(研发部)")) << chat.m_linkTitle.GetURL();
}

TEST_F(ChatMessageFlowTest, ShakesAreRateLimitedAndRefusedForAPlainPeer)
{
    ClockOverride clock(100000, 0);
    chat.OnShake();
    // The second shake comes 4999 ms after the first and is still refused, so only one datagram
    // leaves.
    clock.AdvanceMs(4999);
    chat.OnShake();
    std::vector<MsgPacket> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, kCommandShake);
    EXPECT_TRUE(IsShakenPeer("AABBCCDDEE17"));
    EXPECT_NE(ViewText().find("您不能频繁地发送闪屏振动。"), std::string::npos);

    // Another 5001 ms puts the third attempt beyond the limit, counted from either earlier one.
    // What stops it now is therefore the peer's level and not the rate, and the window gives a
    // different reason.
    clock.AdvanceMs(5001);
    peer->extensionLevel = 0;
    chat.OnShake();
    EXPECT_TRUE(Sent().empty());
    EXPECT_NE(ViewText().find("对方正在使用飞鸽,不能收到您的闪屏振动!"), std::string::npos);
}

TEST_F(ChatMessageFlowTest, AShakenWindowEndsWhereItStoodAndAClosedOneStopsShaking)
{
    chat.setGeometry(100, 100, 400, 300);
    chat.show();
    chat.activateWindow();
    chat.m_editInput.setFocus();
    // Focus arrives through the event loop, so events are pumped until it is there. The resting
    // place is read only after that, when the window has been shown and placed.
    ASSERT_TRUE(PumpUntil([&] { return chat.isActiveWindow() || QApplication::focusWidget() != nullptr; }));
    const QRect home = chat.geometry();
    chat.OnShakeReceived(FALSE);
    // Shaking depends on the window having the focus, which a test display may not grant. The test
    // is then skipped, since there is no movement to check.
    if (!chat.IsShaking()) GTEST_SKIP() << "the window did not get the focus";
    ASSERT_TRUE(PumpUntil([&] { return !chat.IsShaking(); }));
    EXPECT_EQ(chat.geometry(), home);

    // Hiding in the middle of a shake must end it as well, and the window must not be left at one
    // of the shifted positions.
    chat.OnShakeReceived(FALSE);
    chat.hide();
    ASSERT_TRUE(PumpUntil([&] { return !chat.IsShaking(); }));
    EXPECT_EQ(chat.geometry(), home);
}

TEST_F(ChatMessageFlowTest, TheSharePasswordIsResentWhileUnansweredThenGivenUpWithANotice)
{
    // With this limit of 2, three ticks each send the password and the fourth gives up. Starting
    // the resend sends nothing by itself, as three ticks give exactly three datagrams.
    settings.RETRYMAX_STR = 2;
    chat.SetShareRequest(kCommandGetShareListWithPassword);
    chat.SetSharePassword("scrambled");
    chat.StartSharePasswordResend(1500);
    // The timer handler is called directly, so the test does not depend on real waiting time.
    for (int tick = 0; tick < 3; ++tick)
        chat.OnTimer(kSharePasswordTimer);
    ASSERT_EQ(manager.sent.size(), 3u);
    // The target address is checked on the raw datagrams first, because Sent empties the list when
    // it parses them.
    for (const SentDatagram& datagram : manager.sent)
        EXPECT_EQ(datagram.address, peer->address);
    for (const MsgPacket& packet : Sent()) {
        EXPECT_EQ(packet.command & kCommandMask, kCommandGetShareListWithPassword);
        EXPECT_STREQ(packet.data, "scrambled");
    }
    chat.OnTimer(kSharePasswordTimer);
    EXPECT_TRUE(Sent().empty());
    // Giving up also clears the pending request, so a later tick finds nothing to resend.
    EXPECT_EQ(chat.m_dwShareRequest, 0u);
    EXPECT_NE(ViewText().find("发送文件共享密码失败！可能用户已下线,或网络原因!"), std::string::npos);

    // An answer ends the wait: the next tick sends nothing.
    chat.SetShareRequest(kCommandGetShareListWithPassword);
    chat.StartSharePasswordResend(1500);
    // Setting the request to 0 stands for the peer's answer; the resend was started and is still
    // not carried out.
    chat.SetShareRequest(0);
    chat.OnTimer(kSharePasswordTimer);
    EXPECT_TRUE(Sent().empty());
}

// A peer's request for shared files is answered by an automatic offer from its window, resent like a
// typed message until the peer confirms it, and reported in the window when it never does.
TEST_F(ChatMessageFlowTest, RequestedSharedFilesAreOfferedWithResendsAndAFailureIsReported)
{
    // A limit of 1 allows the first offer and two resends. Of the three ticks below, two resend
    // and the third sends nothing but reports the failure in the window.
    settings.RETRYMAX_STR = 1;
    CFileShareManager shares(&settings);
    chat.Attach({.manager = &manager, .hosts = &hosts, .settings = &settings, .shares = &shares});
    const std::string folder = FreshTestFolder();
    std::ofstream(folder + "/note.txt") << "x";
    const std::optional<RequestedItem> note = WalkRequestedItem({folder, {"note.txt"}}, GetTickCount());
    ASSERT_TRUE(note.has_value());

    chat.OfferRequestedFiles({.items = {*note}});
    std::vector<MsgPacket> offers = Sent();
    for (int tick = 0; tick < 3; ++tick) {
        chat.OnTimer(kMessageResendTimer);
        for (const MsgPacket& again : Sent()) offers.push_back(again);
    }
    ASSERT_EQ(offers.size(), 3u) << "the first offer and two resends";
    for (const MsgPacket& offer : offers) {
        EXPECT_EQ(offer.command & kCommandMask, kCommandMessageWithCheck & kCommandMask);
        EXPECT_NE(offer.command & IPMSG_FILEATTACHOPT, 0u);
        EXPECT_NE(offer.command & kOptionAutomatic, 0u);
        EXPECT_STREQ(offer.data, "");
        // Resends keep the number of the first offer, so a receipt for that number confirms the
        // offer whichever copy arrived.
        EXPECT_EQ(offer.packetNumber, offers[0].packetNumber);
    }
    EXPECT_NE(ViewText().find("发送失败！"), std::string::npos) << ViewText();

    // An offer that is confirmed is not sent again; with nothing left to offer it goes out empty.
    chat.OfferRequestedFiles({});
    const std::vector<MsgPacket> empty = Sent();
    ASSERT_EQ(empty.size(), 1u);
    // Without items the offer carries no file flag, but it still goes out as a message of its own
    // and waits for a receipt.
    EXPECT_EQ(empty[0].command & IPMSG_FILEATTACHOPT, 0u);
    // A receipt carries the number of the confirmed message as text in its body; the packet's own
    // number is a different one.
    const MsgPacket receipt = FromPeer(kCommandRecvMsg, std::to_string(empty[0].packetNumber));
    EXPECT_TRUE(chat.OnRecipientReceipt(&receipt, static_cast<DWORD>(empty[0].packetNumber)));
    chat.OnTimer(kMessageResendTimer);
    EXPECT_TRUE(Sent().empty());
    chat.Attach({.manager = &manager, .hosts = &hosts, .settings = &settings});  // the shares go first
}

// An assistance that the user is given shows a row of dots in the title band, one more each second up
// to nine, then a cleared row and again; the row goes when the assistance ends.
TEST_F(ChatMessageFlowTest, AnAssistanceGivenShowsGrowingDotsUntilItEnds)
{
    chat.resize(600, 477);
    chat.show();
    // A picture taken before any dot is shown serves as the reference for all later comparisons.
    const QImage before = chat.grab().toImage();
    // The rectangle is in client coordinates, while the grabbed picture covers the whole window,
    // so it has to be converted before pixels are looked up.
    const QRect row = ClientToWindow(chat, ToQRect(chat.m_rcRemoteDots));
    ASSERT_FALSE(row.isEmpty());
    const auto dotsShown = [&] {
        const QImage shot = chat.grab().toImage();
        int shown = 0;
        for (int dot = 0; dot < 9; ++dot) {
            // Dots stand 5 pixels apart, and each is sampled at one pixel: the first at row.left()
            // + 3, the ninth at row.left() + 43. A dot counts as shown when that pixel differs
            // from the reference.
            const QPoint centre(row.left() + 1 + 5 * dot + 2, row.bottom() - 1);
            if (shot.pixel(centre) != before.pixel(centre)) ++shown;
        }
        return shown;
    };
    chat.ShowRemoteProgress(TRUE);
    // The count is shared by all windows: wherever it stands, each tick adds a dot, and after nine the
    // row is cleared.
    chat.OnTimer(kRemoteProgressTimer);
    int shown = dotsShown();
    // The row has ten states, from 0 to 9 dots, so ten ticks pass through the clearing once
    // wherever the shared count began.
    for (int tick = 0; tick < 10; ++tick) {
        chat.OnTimer(kRemoteProgressTimer);
        const int now = dotsShown();
        EXPECT_EQ(now, shown == 9 ? 0 : shown + 1) << tick;
        shown = now;
    }
    chat.ShowRemoteProgress(FALSE);
    EXPECT_EQ(dotsShown(), 0);
    chat.OnTimer(kRemoteProgressTimer);  // a tick already queued changes nothing
    EXPECT_EQ(dotsShown(), 0);
}

// The window's tips are drawn in blue: a control's and the painted send-file hint's.
TEST_F(ChatMessageFlowTest, TheWindowsTipsAreBlue)
{
    const QColor blue(0, 0, 255);
    chat.resize(600, 477);
    chat.show();
    chat.grab();  // painting records where the send-file hint lies
    EXPECT_NE(RestPointerAt(chat.m_btnSend, QPoint(5, 5)).indexOf(GbkToQString("发送消息内容")), -1);
    EXPECT_TRUE(ShownTipDrawsIn(blue));
    const QRect hint = ClientToWindow(chat, ToQRect(chat.m_rcSendHint));
    // An empty rectangle would mean that painting had not recorded the hint, and the pointer would
    // then rest somewhere else.
    ASSERT_FALSE(hint.isEmpty());
    EXPECT_NE(RestPointerAt(chat, hint.center()).indexOf(GbkToQString("如果您要发送文件")), -1);
    EXPECT_TRUE(ShownTipDrawsIn(blue));
    // The tip is a window of its own, shared by the application, and is closed here so that it
    // does not stay up into the next test.
    QToolTip::hideText();
}

}  // namespace
