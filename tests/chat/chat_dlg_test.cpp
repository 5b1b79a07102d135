/*
 * Tests a chat window from the outside in: sending with resends and receipts, receiving and
 * deciphering, read notices, quick replies, send options, forwarding and the history view. The
 * fixture joins one peer, the user's settings and a recording message manager to a window whose
 * display calls are recorded as well. A test drives the window through its methods or command ids,
 * then decodes the recorded datagrams or inspects the window's state. Taking the sent commands
 * also empties the record, so the order of those calls decides what a later check sees.
 */
#include "chat/chat_dlg.h"

#include "chat/chat_file_panel.h"
#include "chat/chat_links.h"
#include "chat/chat_log_access.h"
#include "chat/chat_log_writer.h"
#include "chat/multi_chat_dlg.h"
#include "chat/send_options_menu.h"
#include "net/host_display_text.h"
#include "net/message_cipher.h"
#include "net/message_commands.h"
#include "platform/clock.h"
#include "platform/text_encoding.h"
#include "support/keyed_settings.h"
#include "support/peer_key_answer.h"
#include "support/pump_events.h"
#include "support/recording_msg_manager.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

// A chat window whose display hand-overs are recorded.
class RecordingChatDlg : public CChatDlg {
public:
    // The base is not called, so a notice is recorded without reaching the message view. Its flag
    // and colour are checked here, once for all tests that cause one.
    void AddNoticeLine(const std::string& text, BOOL show, COLORREF colour) override
    {
        notices.push_back(text);
        EXPECT_FALSE(show);
        EXPECT_EQ(colour, kNoticeLineColor);
    }
    // Reports success without raising a window, and keeps the force argument so that a test can
    // tell how insistently the window was brought up.
    BOOL ShowAndActivate(BOOL force) override
    {
        activations.push_back(force);
        return TRUE;
    }
    std::vector<std::string> notices;
    std::vector<BOOL> activations;
};

class ChatDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        peer = new BuddyRecord;
        // The fixture's own reference, given back in TearDown. It keeps the record usable for
        // checks even after a test has released the window's reference.
        RetainBuddy(peer);
        std::strcpy(peer->userName, "li");
        std::strcpy(peer->hostName, "PC");
        std::strcpy(peer->displayName, "小李");
        // inet_addr and htons both give network byte order, and FromPeer copies the two values
        // unchanged, so address and port compare equal without conversion.
        peer->address = inet_addr("198.18.0.2");
        peer->port = htons(2425);
        // With this option a message is not sent straight away: the window asks for the peer's
        // public key first. Tests that want a plain message clear the option.
        peer->optionBits = kOptionEncrypted;
        chat.CreateWindowHandle();
        chat.AddPeer(peer);
        // Only the manager and settings are named; the other members of the argument keep their
        // defaults.
        chat.Attach({.manager = &manager, .settings = &me});
    }
    void TearDown() override { ReleaseBuddy(peer); }

    // Decodes the datagrams sent since the last call by passing them through the manager's own
    // parser, and returns their full commands, options included. The record is cleared at the end,
    // so a second call in a row returns an empty list.
    std::vector<DWORD> SentCommands()
    {
        std::vector<DWORD> commands;
        for (const SentDatagram& datagram : manager.sent) {
            RecvBuffer buffer;
            FillReceiveBuffer(datagram.bytes, manager.m_localAddress, manager.m_port, &buffer);
            MsgPacket packet;
            EXPECT_TRUE(manager.ParsePacket(&buffer, &packet));
            commands.push_back(packet.command);
        }
        manager.sent.clear();
        return commands;
    }

    // Chat messages among what was sent (typing notices aside).
    int CountMessages()
    {
        int messages = 0;
        // The low byte holds the command and the higher bits its options, so the mask counts a
        // message whatever options it carries. In the same way 0x100030 and 0x30 are one command,
        // with and without an option.
        for (DWORD command : SentCommands()) messages += (command & 0xFF) == kCommandSendMsg ? 1 : 0;
        return messages;
    }

    // Builds a packet as if it had come from the peer, with the record's address and port so that
    // the window can match it to its recipient. The packet number is left for the test to set
    // where it matters, and a body longer than the data field is cut.
    MsgPacket FromPeer(DWORD command, const std::string& body)
    {
        MsgPacket packet;
        std::strcpy(packet.userName, "li");
        packet.address = peer->address;
        packet.port = peer->port;
        packet.command = command;
        std::snprintf(packet.data, sizeof packet.data, "%s", body.c_str());
        return packet;
    }

    // Two sets of settings with separate keys: this one is attached to the window, the other plays
    // the peer's side of the encryption.
    KeyedSettings me{"me", true, true};
    KeyedSettings theirs{"peer", true, true};
    RecordingMsgManager manager;
    BuddyRecord* peer = nullptr;
    // Declared last and therefore destroyed first, while the manager and settings it was attached
    // to still exist.
    RecordingChatDlg chat;
};

TEST_F(ChatDlgTest, AnEncipheredMessageIsResentOnScheduleAndReportedAfterTheLastRetry)
{
    // A short interval in milliseconds, so that all the resends and the final report fit into a
    // brief pump of the event loop.
    me.RETRYMSEC_STR = 10;
    ASSERT_TRUE(chat.SendChatMessage("你好", 0, FALSE, FALSE, FALSE));
    // Only the key request has gone out; the text waits for the peer's answer.
    EXPECT_EQ(SentCommands(), std::vector<DWORD>{kCommandGetPubKey});
    const MsgPacket keyAnswer = FromPeer(kCommandAnsPubKey, PeerKeyAnswer(0x21003, theirs.enhancedKeys));
    // A copy, because the call takes a writable pointer and the peer's real key must stay intact.
    std::vector<BYTE> modulus = theirs.enhancedKeys.publicKey.modulus;
    ASSERT_TRUE(chat.OnRecipientPublicKey(&keyAnswer, modulus.data(), static_cast<DWORD>(modulus.size()),
                                          theirs.enhancedKeys.publicKey.exponent, 0x21003));
    const DWORD enciphered = kCommandMessageWithCheck | kOptionEncrypted;
    EXPECT_EQ(SentCommands(), std::vector<DWORD>{enciphered});

    // Four resends, then the report and the window brought up; the timer then stops.
    ASSERT_TRUE(PumpUntil([&] { return !chat.notices.empty(); }));
    // The first transmission was already taken from the record by the check above, so these four
    // are the resends alone: five datagrams in total for one message.
    EXPECT_EQ(SentCommands(), std::vector<DWORD>(4, enciphered));
    EXPECT_EQ(chat.notices[0],
              "给用户 " + FormatHostDisplayText(me, *peer) +
                  " 发送失败！可能用户已下线,或网络原因,或您发送的内容太长。您可刷新用户列表后重试。");
    EXPECT_EQ(chat.activations, std::vector<BOOL>{FALSE});
    // Five intervals of 10 ms, long enough for a timer that was still running to send again.
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(manager.sent.empty());
}

// The read notice of a sealed message is taken only from a host it went to: also when the enciphered
// datagram went out on the peer's key answer and the receipt came before any resend.
TEST_F(ChatDlgTest, ASealedMessageSentOnTheKeyAnswerAwaitsItsReadNotice)
{
    // This setting adds the read-check option to the outgoing command; the message in the resend
    // test, sent without it, carries only the encryption option.
    me.SendRecvMsg = 1;
    ASSERT_TRUE(chat.SendChatMessage("请阅读", 0, FALSE, FALSE, FALSE));
    const MsgPacket keyAnswer = FromPeer(kCommandAnsPubKey, PeerKeyAnswer(0x21003, theirs.enhancedKeys));
    std::vector<BYTE> modulus = theirs.enhancedKeys.publicKey.modulus;
    ASSERT_TRUE(chat.OnRecipientPublicKey(&keyAnswer, modulus.data(), static_cast<DWORD>(modulus.size()),
                                          theirs.enhancedKeys.publicKey.exponent, 0x21003));
    EXPECT_EQ(SentCommands(),
              (std::vector<DWORD>{kCommandGetPubKey,
                                  kCommandMessageWithCheck | kOptionEncrypted | kOptionSealedReadCheck}));
    // A receipt names the message it confirms by its packet number, written as decimal text in the
    // body.
    const MsgPacket receipt = FromPeer(0x21, std::to_string(chat.m_nPacketNo));
    EXPECT_TRUE(chat.OnRecipientReceipt(&receipt, chat.m_nPacketNo));
    const DWORD number = static_cast<DWORD>(chat.m_nPacketNo);
    // The delivery receipt did not use up the entry: it is still there for the read notice. Taking
    // it removes it, so a repeated notice finds nothing.
    EXPECT_TRUE(manager.m_sealedSent.Take(peer->address, peer->port, number));
    EXPECT_FALSE(manager.m_sealedSent.Take(peer->address, peer->port, number));  // once
}

TEST_F(ChatDlgTest, TheReceiptEndsTheResends)
{
    me.RETRYMSEC_STR = 10;
    // Without the encryption option no key is requested, and the message is the first datagram
    // sent.
    peer->optionBits = 0;
    ASSERT_TRUE(chat.SendChatMessage("hi", 0, FALSE, FALSE, FALSE));
    EXPECT_EQ(SentCommands(), std::vector<DWORD>{kCommandMessageWithCheck});
    const MsgPacket receipt = FromPeer(0x21, std::to_string(chat.m_nPacketNo));
    EXPECT_TRUE(chat.OnRecipientReceipt(&receipt, chat.m_nPacketNo));
    // Eight intervals of 10 ms. Unacknowledged, the message would by then have gone through its
    // four resends and the failure notice.
    PumpFor(std::chrono::milliseconds(80));
    EXPECT_TRUE(manager.sent.empty());
    EXPECT_TRUE(chat.notices.empty());
    EXPECT_TRUE(chat.AllRecipientsAcknowledged());
}

TEST_F(ChatDlgTest, AReceivedMessageIsKeptAndDecipheredInTheWindowsCopy)
{
    // The user seen from the other side: the peer enciphers with the user's public key, so that
    // key has to sit in a buddy record.
    BuddyRecord meAsPeer;
    GivePeerKey(&meAsPeer, me.enhancedKeys, 0x21003);
    std::vector<char> body(kMaxPacketSize);
    ASSERT_TRUE(EncryptMessageText(theirs, meAsPeer, "第一行\n第二行", body.data()));
    FreePeerModulus(&meAsPeer);

    const MsgPacket packet = FromPeer(kCommandMessageWithCheck | kOptionEncrypted, body.data());
    chat.TakeReceivedMessage(&packet);
    EXPECT_TRUE(chat.m_bRecvReadable);
    EXPECT_STREQ(chat.m_recvPacket.data, "第一行\r\n第二行");
    EXPECT_EQ(chat.m_dwCryptMode, 0x20002u);
    EXPECT_STREQ(packet.data, body.data());  // the caller's packet stays as it arrived

    // Has colon-separated fields but cannot be deciphered. The window then shows an error text in
    // place of the message and marks it unreadable.
    const MsgPacket damaged = FromPeer(kCommandMessageWithCheck | kOptionEncrypted, "20002:00:0011");
    chat.TakeReceivedMessage(&damaged);
    EXPECT_FALSE(chat.m_bRecvReadable);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(std::string(chat.m_recvPacket.data).rfind("CryptDecrypt Err(", 0), 0u);

    const MsgPacket plain = FromPeer(kCommandMessageWithCheck, "plain");
    chat.TakeReceivedMessage(&plain);
    EXPECT_TRUE(chat.m_bRecvReadable);
    // The mode left by the enciphered message is reset, so a plain one does not appear enciphered.
    EXPECT_EQ(chat.m_dwCryptMode, 0u);
}

// Read notices go out on the user's next interaction, one per sealed message shown, and only when
// the window can reach the peer.
TEST_F(ChatDlgTest, ReadNoticesOfShownSealedMessages)
{
    // One situation for the same three recorded messages. The arrange step runs after they are
    // recorded and just before the notice is requested.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<DWORD> commands;  // of the read notices sent for packets 11 and 12
        // With notices turned off the lists are emptied although nothing is sent. Without an
        // engine or a recipient they are kept, so the notices are still pending.
        bool listsEmptied;
    };
    const std::vector<Case> cases = {
        {"sent", [] {}, {0x100030, 0x30}, true},
        {"turned off", [this] { me.SendOpenMsg = 0; }, {}, true},
        {"no engine", [this] { chat.m_pMsgManager = nullptr; }, {}, false},
        {"no recipient",
         [this] {
             // The list's reference is released by hand because clearing the vector drops only the
             // pointers.
             ReleaseBuddy(chat.m_peers.front());
             chat.m_peers.clear();
         },
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This and the next two lines undo what the previous case arranged: the setting, the
        // detached manager or the missing recipient.
        me.SendOpenMsg = 1;
        chat.Attach({.manager = &manager, .settings = &me});
        if (chat.m_peers.empty()) chat.AddPeer(peer);
        MsgPacket checked = FromPeer(kCommandMessageWithCheck | kOptionSealedReadCheck, "a");
        checked.packetNumber = 11;
        MsgPacket sealedOnly = FromPeer(kCommandMessageWithCheck | kOptionSealed, "b");
        sealedOnly.packetNumber = 12;
        MsgPacket plain = FromPeer(kCommandMessageWithCheck, "c");
        plain.packetNumber = 13;
        // As the intake records shown messages: only the sealed ones are kept.
        for (const MsgPacket* shown : {&checked, &plain, &sealedOnly}) chat.RememberSealedMessage(*shown);
        c.arrange();
        const LONG currentPacketNo = chat.m_nPacketNo;
        // The next packet number to be given out. With two notices the first carries this value,
        // the second one more, and the counter ends two higher.
        const DWORD counter = manager.m_packetCounter;

        chat.SendReadNotice();
        ASSERT_EQ(manager.sent.size(), c.commands.size());
        for (std::size_t i = 0; i < manager.sent.size(); ++i) {
            const SentDatagram& datagram = manager.sent[i];
            EXPECT_EQ(datagram.address, peer->address);
            EXPECT_EQ(datagram.port, peer->port);
            RecvBuffer buffer;
            FillReceiveBuffer(datagram.bytes, manager.m_localAddress, manager.m_port, &buffer);
            MsgPacket notice;
            ASSERT_TRUE(manager.ParsePacket(&buffer, &notice));
            EXPECT_EQ(notice.command, c.commands[i]);
            // The body names the message that was read, in the order shown. Packet 13 was not
            // sealed and so is not reported.
            EXPECT_STREQ(notice.data, i == 0 ? "11" : "12");
            EXPECT_EQ(static_cast<DWORD>(notice.packetNumber), counter + i);
        }
        EXPECT_EQ(manager.m_packetCounter, counter + c.commands.size());
        // Notices take numbers from the manager but leave the window's current number alone, since
        // receipts for its last message are matched against it.
        EXPECT_EQ(chat.m_nPacketNo, currentPacketNo);
        EXPECT_EQ(chat.m_sealedPacketNos.empty(), c.listsEmptied);
        EXPECT_EQ(chat.m_sealedCommands.empty(), c.listsEmptied);
        manager.sent.clear();
        if (c.listsEmptied) {
            chat.SendReadNotice();  // each message is reported once
            EXPECT_TRUE(manager.sent.empty());
        }
        // Cases that keep their lists would otherwise pass packets 11 and 12 on to the next case.
        chat.m_sealedPacketNos.clear();
        chat.m_sealedCommands.clear();
    }
}

}  // namespace

TEST_F(ChatDlgTest, AnEmptySendOffersTheQuickRepliesAndAChosenOneWaitsAtTheEndOfTheInput)
{
    // Slot 1 is the second entry of the menu; the other three replies checked below keep their
    // default texts.
    std::strcpy(me.ReplyContent[1], "马上到");
    chat.show();
    chat.OnCommand(kChatSend);
    EXPECT_EQ(CountMessages(), 0);
    // The menu has to open without blocking: it is looked up after the command has returned and is
    // closed by the test itself.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (const QAction* action : menu->actions()) items << action->text();
    EXPECT_EQ(items, QStringList({GbkToQString("好的。"), GbkToQString("马上到"), GbkToQString("谢谢。"),
                                  GbkToQString("有空的话过来下,我有事找你。"), QString(),
                                  GbkToQString("——自定义快捷回复内容——")}));
    menu->close();

    chat.m_editInput.setPlainText(GbkToQString("好,"));
    // The reply is chosen by its command id. It is added after the text already typed and is not
    // sent, so the user can still edit it.
    EXPECT_TRUE(chat.OnCommand(32773));
    EXPECT_EQ(QStringToGbk(chat.m_editInput.toPlainText()), "好,马上到");
    EXPECT_EQ(CountMessages(), 0);
}

TEST_F(ChatDlgTest, TheSendOptionsSwitchTheSharedSettingsAndShowTheirStates)
{
    // States are worked out from the settings when asked for, so they follow a change made
    // directly to the settings as well as one made by a command.
    EXPECT_FALSE(chat.m_commands.StateOf(kSendOptionEnterSends).checked);  // Ctrl+Enter sends at first
    EXPECT_TRUE(chat.m_commands.StateOf(kSendOptionCtrlEnterSends).checked);
    chat.OnCommand(kSendOptionEnterSends);
    EXPECT_EQ(me.SendMsgEnter, 1);
    EXPECT_TRUE(chat.m_commands.StateOf(kSendOptionEnterSends).checked);
    EXPECT_FALSE(chat.m_commands.StateOf(kSendOptionCtrlEnterSends).checked);
    EXPECT_TRUE(chat.m_btnSend.toolTip().contains(GbkToQString("也可按Enter发送消息")));
    chat.OnCommand(kSendOptionCtrlEnterSends);
    EXPECT_EQ(me.SendMsgEnter, 0);
    EXPECT_TRUE(chat.m_btnSend.toolTip().contains(GbkToQString("也可按Ctrl+Enter发送消息")));

    const struct {
        UINT id;
        // A pointer to member lets one loop read and switch five different settings fields.
        int CSettings::*value;
    } toggles[] = {{kSendOptionReadReceipt, &CSettings::SendRecvMsg},
                   {kSendOptionEscapeCloses, &CSettings::EscCloseDlg},
                   {kSendOptionCloseAfterSend, &CSettings::SingleChatCloseWnd},
                   {kSendOptionReleaseOnClose, &CSettings::CloseDialogDeleteRes},
                   {kSendOptionClearOnClose, &CSettings::CloseClearContent}};
    for (const auto& toggle : toggles) {
        // Expectations are relative to the value found, so the loop holds whatever a setting's
        // default is: zero becomes 1, anything else becomes 0.
        const int before = me.*toggle.value;
        EXPECT_EQ(chat.m_commands.StateOf(toggle.id).checked, before != 0) << toggle.id;
        chat.OnCommand(toggle.id);
        EXPECT_EQ(me.*toggle.value, before != 0 ? 0 : 1) << toggle.id;
        EXPECT_EQ(chat.m_commands.StateOf(toggle.id).checked, before == 0) << toggle.id;
    }
    // Clearing on close is for windows that are kept: greyed while closed windows are freed.
    me.CloseDialogDeleteRes = 1;
    EXPECT_FALSE(chat.m_commands.StateOf(kSendOptionClearOnClose).enabled);
    me.CloseDialogDeleteRes = 0;
    EXPECT_TRUE(chat.m_commands.StateOf(kSendOptionClearOnClose).enabled);
}

TEST_F(ChatDlgTest, TheLastReceivedMessageIsForwardedIntoTheMultiPersonWindow)
{
    CMultiChatDlg multi;
    multi.CreateWindowHandle();
    ChatLinks links;
    // Hands out a pointer to a local window, so the links must be unregistered before this test
    // ends.
    links.openMultiChat = [&multi] { return &multi; };
    RegisterChatLinks(std::move(links));
    // Nothing received yet: nothing to forward.
    EXPECT_FALSE(chat.m_commands.StateOf(kSendOptionForwardLast).enabled);

    // As the receiving path keeps it: the body trimmed, its font trailer on.
    chat.m_strLastRecvText = "明天开会{/font;-12 0 0 0 700 0 0 0 134 0 16 0 32 宋体 255;}";
    EXPECT_TRUE(chat.m_commands.StateOf(kSendOptionForwardLast).enabled);
    // The latest offer's file that has come goes along; an older offer's and one never stored do not.
    QTemporaryDir folder;
    const std::string agenda = QStringToGbk(folder.filePath("agenda.txt"));
    // Creates an empty file; the temporary QFile closes it at the end of the statement. The path
    // is kept in GBK and converted back for Qt.
    QFile(GbkToQString(agenda)).open(QIODevice::WriteOnly);
    const struct {
        std::string path;
        int offer;
    } rows[] = {{agenda, 1}, {agenda + ".old", 2}, {"", 1}};
    ASSERT_NE(chat.m_filePanel, nullptr);
    for (const auto& row : rows) {
        FileEntry entry;
        entry.status = 5;
        entry.isFile = 1;
        entry.offerNumber = row.offer;
        std::snprintf(entry.path, sizeof entry.path, "%s", row.path.c_str());
        chat.m_filePanel->ReceivedRowAdded(entry);
    }
    chat.OnCommand(kSendOptionForwardLast);
    // The text arrives without its font trailer, in the sender's font.
    EXPECT_EQ(QStringToGbk(multi.m_editInput.toPlainText()), "明天开会");
    EXPECT_EQ(multi.m_editInput.textCursor().charFormat().fontWeight(), QFont::Bold);
    ASSERT_EQ(multi.m_sendFiles.size(), 1u);
    EXPECT_EQ(multi.m_sendFiles[0].path, agenda);
    RegisterChatLinks({});
}

namespace {

// Answers the next modal dialog: OK, or Cancel.
void AnswerNextDialog(bool ok)
{
    // The zero timer fires once an event loop runs, which is the dialog's own loop. Call this
    // before the command that opens the dialog, because that command does not return until the
    // dialog is answered.
    QTimer::singleShot(0, [ok] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ok ? dialog->accept() : dialog->reject();
    });
}

}  // namespace

// 对话记录: the peer's records of today (the filter's defaults) replace the view, then the peer's entries
// that wait for the writer; other peers' records stay out, and Cancel in the filter leaves the view.
TEST_F(ChatDlgTest, TheHistoryButtonShowsThePeersRecordsAndWhatWaitsForTheWriter)
{
    // Fixes what counts as today, on which both the filter's defaults and the date expected in the
    // view depend.
    ClockOverride clock(1000, 1772884800);  // 2026-03-07 12:00:00 local
    std::strcpy(peer->identity, "0011223344AA");
    const std::string path = FreshTestFolder() + "/tovik.tql";
    auto state = std::make_shared<ChatLogWriterState>();
    state->path = path;
    // Copied from the peer and changed only in its identity, so that alone can keep its records
    // out of the view.
    BuddyRecord other = *peer;
    std::strcpy(other.identity, "0011223344BB");
    for (const auto& [who, text] : std::vector<std::pair<const BuddyRecord*, std::string>>{
             {peer, "from li\n"}, {&other, "from someone else\n"}}) {
        state->queue.push_back({MakeChatLogHeader(*who, "li", "", who->identity, DefaultChatFont()), text});
        // Puts the record into the log file through the real writer, so the history view reads the
        // format it meets in use.
        WriteChatLogQueue(*state);
    }
    std::vector<ChatLogEntry> waiting{
        {MakeChatLogHeader(*peer, "li", "", peer->identity, DefaultChatFont()), "li still waiting\n"},
        {MakeChatLogHeader(other, "li", "", other.identity, DefaultChatFont()), "other waiting\n"}};
    int pauses = 0, resumes = 0;
    ChatLogAccess access;
    access.path = [&] { return path; };
    access.pause = [&] {
        ++pauses;
        return TRUE;
    };
    access.resume = [&] { ++resumes; };
    // The window gets a pointer to the test's own list, standing for entries the writer has not
    // yet stored.
    access.pending = [&] { return &waiting; };
    RegisterChatLogAccess(std::move(access));

    chat.m_viewMsg.ClearAndSetText("shown before\n");
    AnswerNextDialog(false);
    chat.OnCommand(kChatLogButton);
    EXPECT_EQ(QStringToGbk(chat.m_viewMsg.toPlainText()), "shown before\n");
    // Cancel returns before the log writer is touched.
    EXPECT_EQ(pauses, 0);

    AnswerNextDialog(true);
    chat.OnCommand(kChatLogButton);
    const std::string shown = QStringToGbk(chat.m_viewMsg.toPlainText());
    EXPECT_EQ(shown.find("shown before"), std::string::npos);
    EXPECT_NE(shown.find("日期:2026-03-07"), std::string::npos) << shown;
    // Stored records come first and waiting entries after them, which keeps the order in which
    // they were logged.
    EXPECT_LT(shown.find("from li"), shown.find("li still waiting")) << shown;
    EXPECT_EQ(shown.find("someone else"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("other waiting"), std::string::npos) << shown;
    // The writer is resumed once after the read; left paused, it would store nothing further.
    EXPECT_EQ(resumes, 1);
    // The callbacks refer to locals of this test and must be gone before those are destroyed.
    RegisterChatLogAccess({});
}
