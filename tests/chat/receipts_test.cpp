/*
 * Follows the answers that come back after a message was sent: read notices, receipts and absence
 * texts. A test first sets up what is awaited, through a chat window, a send job or an entry in
 * the manager's list of sealed messages, and then hands the engine a packet or a raw datagram. The
 * result is read from the chat window's lines, the pending log, the panel's notices and plugin
 * messages, the prompt boxes and the datagrams sent. The awaited entry has to exist before the
 * answer arrives, since unexpected answers are not shown.
 */
#include "chat_window_recorder.h"
#include "app/messenger_app.h"
#include "chat/message_body.h"
#include "net/engine/send_job_wnd.h"
#include "panel_engine_fixture.h"
#include "platform/message_box.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr DWORD kReadMsg = 0x30;
constexpr DWORD kAnsReadMsg = 0x32;
// An option bit above the command byte. Tests combine it with a command and mask with 0xFF to get
// the command back.
constexpr DWORD kReadCheck = 0x100000;

// Adds to the panel fixture the senders, windows and jobs that wait for an answer, with settings
// under which a read notice is both shown and logged.
class ReceiptsTest : public PanelEngineTest {
protected:
    void SetUp() override
    {
        PanelEngineTest::SetUp();
        settings.OPENCHECK_STR = 1;
        settings.OPenMsgTip = 1;
        // Entry 3 is the lifetime of the read notice; the tests expect 6 back in the recorded
        // notice.
        settings.InfoDelayTime[3] = 6;
        // Log entries wait in the pending list, where the tests read them.
        app.ChatLog().SetSave(TRUE);
        app.ChatLog().EnableWriting(FALSE);
    }
    void TearDown() override
    {
        // Taken out first, since a script may refer to local variables of the test that has just
        // ended. Jobs and chat windows go next, while the engine and manager they use still exist;
        // the base class detaches the engine last.
        SetPromptScript({});
        // The loop ends only because deleting a job also takes it off the list.
        while (ListNode* node = engine->SendJobs().GetTail())
            engine->DeleteFinishedJob(static_cast<CSendJobWnd*>(node));
        app.ChatRegistry().DeleteAll();
        PanelEngineTest::TearDown();
    }
    MsgPacket ReadNotice(DWORD options = 0)
    {
        // The body 805 names the message that was opened, while 4711 is the notice's own packet
        // number. An answer to the notice repeats the latter.
        MsgPacket packet = PacketFrom("li", "LIPC", "198.18.0.7", kReadMsg | options, "805");
        packet.packetNumber = 4711;
        return packet;
    }
    // This side sent the host of packet the sealed message 805, whose read notice is awaited.
    void SealedMessageSentTo(const MsgPacket& packet, DWORD number = 805)
    {
        // An entry is made of address, port and message number, and a notice has to match all of
        // them.
        manager->m_sealedSent.Add(packet.address, packet.port, number);
    }
    MsgPacket AddSender()
    {
        // The sender becomes known through an ordinary entry answer, which also gives it the name
        // and group that the log and notice tests look for.
        const MsgPacket entry = PacketFrom("li", "LIPC", "198.18.0.7", 0x03, "小李", "研发部");
        engine->OnAnsEntry(&entry);
        return entry;
    }
    // The sender's own chat window, which has sent it a plain message and waits for the receipt.
    RecordingChat* ChatAwaitingReceipt(const MsgPacket& sender)
    {
        RecordingChat* chat = OpenRecordingChat(app, *engine, sender);
        chat->m_peers.front()->optionBits = 0;
        // The window handle and the attached services have to be in place before the send below.
        chat->CreateWindowHandle();
        chat->Attach({.manager = manager.get(), .hosts = &engine->Hosts(), .settings = &settings});
        EXPECT_TRUE(chat->SendChatMessage("hi", 0, FALSE, FALSE, FALSE));
        return chat;
    }
    // A running send job with the listed sender as its one recipient.
    CSendJobWnd* JobAwaitingReceipt(const MsgPacket& sender)
    {
        auto* job = new CSendJobWnd;
        job->CreateWindowHandle();
        job->Prepare(manager.get(), &engine->Hosts(), &settings, nullptr, nullptr, nullptr,
                     engine->GetSafeHwnd(), engine->SendJobLinks());
        // From here the engine's list holds the job, and TearDown deletes it through the engine.
        // Callers must not delete it themselves.
        engine->SendJobs().AddHead(job);
        job->AddRecipient(engine->Hosts().FindByAddress(&sender));
        job->CreateRecipientStates(1);
        job->m_nFinishedHalves = 1;
        EXPECT_TRUE(job->SendText("hi", {}, FALSE, FALSE, FALSE, FALSE));
        return job;
    }
    void DeliverFromSender(DWORD command, const std::string& body, long number)
    {
        // Goes in as a raw datagram, so parsing and the check for repeated packets run too. Tests
        // that call OnMessageReply directly start behind that.
        Deliver(Datagram(command, 4, "AABBCCDDEE01", body, number), "198.18.0.7");
    }
};

TEST_F(ReceiptsTest, ReadNoticeAskingForAnAnswerIsAnsweredEvenWhenNothingElseHappens)
{
    // With read notices switched off and nothing sealed on record, the answer is the one effect
    // left. Its text is 4711, the notice's own number, not the 805 it carries.
    settings.OPENCHECK_STR = 0;
    const MsgPacket packet = ReadNotice(kReadCheck);
    engine->OnMessageReply(&packet);  // the sender is not even listed
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second.command & 0xFF, kAnsReadMsg);
    EXPECT_STREQ(sent[0].second.data, "4711");
    EXPECT_TRUE(engine->notices.empty());
    EXPECT_TRUE(app.ChatLog().Pending().empty());
}

TEST_F(ReceiptsTest, ReadNoticeGoesToTheOpenChatWindowOrTheLogWithANotice)
{
    AddSender();
    const MsgPacket packet = ReadNotice();
    SealedMessageSentTo(packet);
    engine->OnMessageReply(&packet);
    ASSERT_EQ(app.ChatLog().Pending().size(), 1u);  // no window: the log
    EXPECT_TRUE(app.ChatLog().Pending()[0].text.starts_with("消息已打开("));
    EXPECT_STREQ(app.ChatLog().Pending()[0].header.groupName, "研发部");
    EXPECT_EQ(app.ChatLog().Pending()[0].header.font.color, kNoticeLineColor);
    ASSERT_EQ(engine->notices.size(), 1u);
    EXPECT_EQ(engine->notices[0].title, "消息打开通知");
    EXPECT_TRUE(engine->notices[0].text.starts_with("小李(LIPC)已打开您的消息.\r\n消息打开时间:"));
    EXPECT_EQ(engine->notices[0].lifetime, 6);
    ASSERT_EQ(engine->pluginMessages.size(), 1u);
    EXPECT_TRUE(engine->pluginMessages[0][2].starts_with("[系统]消息已打开("));

    // With the notice setting off and a chat window open, the line goes to the window instead of
    // the log. The notice and log counts stay at 1 from the first part.
    settings.OPenMsgTip = 0;
    RecordingChat* chat = OpenRecordingChat(app, *engine, packet);
    // The first notice used up its entry, so the message is recorded again; otherwise the second
    // notice would be dropped.
    SealedMessageSentTo(packet);
    engine->OnMessageReply(&packet);
    ASSERT_EQ(chat->lines.size(), 1u);
    EXPECT_TRUE(chat->lines[0].starts_with("消息已打开("));
    EXPECT_EQ(engine->notices.size(), 1u);
    EXPECT_EQ(app.ChatLog().Pending().size(), 1u);
}

TEST_F(ReceiptsTest, MessagesOpenedAtOnceEachGetOneLineThatNamesThem)
{
    settings.SendRecvMsg = 1;
    settings.OPenMsgTip = 0;
    const MsgPacket sender = AddSender();
    RecordingChat* chat = OpenRecordingChat(app, *engine, sender);
    chat->m_peers.front()->optionBits = 0;
    chat->CreateWindowHandle();
    chat->Attach({.manager = manager.get(), .hosts = &engine->Hosts(), .settings = &settings});
    std::vector<LONG> numbers;
    for (const std::string& text : {std::string("明天下午三点在三楼开会，请带上上周的报告和数据"),
                                    MakePictureTag(0x64, false) + "截图", MakePictureTag(0x65, true)}) {
        // Each message needs its own number, because a read notice tells them apart by nothing
        // else.
        chat->m_nPacketNo = static_cast<LONG>(manager->m_packetCounter++);
        ASSERT_TRUE(chat->SendChatMessage(text, 0, FALSE, TRUE, FALSE));
        numbers.push_back(chat->m_nPacketNo);
    }
    MsgPacket notice = ReadNotice();
    for (const LONG number : numbers) {
        const std::string body = std::to_string(number);
        std::snprintf(notice.data, sizeof notice.data, "%s", body.c_str());
        // A new packet number for each notice, so that the later ones aren't taken for repetitions
        // of the first.
        ++notice.packetNumber;
        engine->OnMessageReply(&notice);
    }
    std::vector<std::string> named;
    for (const std::string& line : chat->lines) {
        ASSERT_TRUE(line.starts_with("消息已打开(")) << line;
        // Drops the part up to the first closing parenthesis, which contains the time and would
        // differ from run to run.
        named.push_back(line.substr(line.find(')') + 1));
    }
    // The first text has 23 characters and is cut to 19 plus an ellipsis. Both kinds of picture
    // tag appear as [图片], so no raw tag reaches the line.
    EXPECT_EQ(named, (std::vector<std::string>{"：“明天下午三点在三楼开会，请带上上周的报…”", "：“[图片]截图”", "：“[图片]”"}));
}

TEST_F(ReceiptsTest, OnlyTheFirstNoticeOfASealedMessageSentToThatHostIsShownOrLogged)
{
    const MsgPacket sender = AddSender();
    MsgPacket otherHost = PacketFrom("wang", "WPC", "198.18.0.8", 0x03, "小王");
    engine->OnAnsEntry(&otherHost);
    struct Case {
        // Each case records something different before the same notice for 805 arrives three
        // times. Host and number must both match, and the first match removes the entry, so the
        // count is 1 and not 3.
        const char* what;
        std::function<void(const MsgPacket&)> sent;
        size_t shown;
    } const cases[] = {
        {"nothing sealed sent", [](const MsgPacket&) {}, 0},
        {"sealed message sent to another host", [&](const MsgPacket&) { SealedMessageSentTo(otherHost); }, 0},
        {"another sealed message sent", [&](const MsgPacket& p) { SealedMessageSentTo(p, 806); }, 0},
        {"that sealed message sent", [&](const MsgPacket& p) { SealedMessageSentTo(p); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Entries left from the previous case would let this one's notice through.
        manager->m_sealedSent = {};
        engine->notices.clear();
        app.ChatLog().Pending().clear();
        MsgPacket notice = ReadNotice();
        c.sent(notice);
        for (int copy = 0; copy < 3; ++copy) {  // new packet numbers: not caught as repetitions
            notice.packetNumber = 4711 + copy;
            engine->OnMessageReply(&notice);
        }
        EXPECT_EQ(app.ChatLog().Pending().size(), c.shown);
        EXPECT_EQ(engine->notices.size(), c.shown);
    }
    (void)sender;
}

// SealedMessageSentTo is not called here: the job's own send has to record the message, or the
// notice carrying its packet number would not be logged.
TEST_F(ReceiptsTest, ASealedMessageFromASendJobAwaitsItsReadNotice)
{
    const MsgPacket sender = AddSender();
    settings.SendRecvMsg = 1;
    const CSendJobWnd* job = JobAwaitingReceipt(sender);
    app.ChatLog().Pending().clear();  // the job logged the message it sent
    MsgPacket notice = ReadNotice();
    std::snprintf(notice.data, sizeof notice.data, "%ld", static_cast<long>(job->m_nPacketNo));
    engine->OnMessageReply(&notice);
    EXPECT_EQ(app.ChatLog().Pending().size(), 1u);
}

TEST_F(ReceiptsTest, PluginsDivertReadNotices)
{
    struct Case {
        long result;
        size_t lines, notices, logEntries;
    } const cases[] = {{-1, 0, 0, 0}, {-2, 0, 0, 1}, {-3, 0, 1, 0}, {-4, 0, 1, 1}, {7, 1, 1, 0}};
    AddSender();
    const MsgPacket packet = ReadNotice();
    RecordingChat* chat = OpenRecordingChat(app, *engine, packet);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        engine->pluginResult = c.result;
        chat->lines.clear();
        engine->notices.clear();
        app.ChatLog().Pending().clear();
        // Recorded anew in each round, since one entry lets through one notice.
        SealedMessageSentTo(packet);
        engine->OnMessageReply(&packet);
        EXPECT_EQ(chat->lines.size(), c.lines);
        EXPECT_EQ(engine->notices.size(), c.notices);
        EXPECT_EQ(app.ChatLog().Pending().size(), c.logEntries);
    }
}

TEST_F(ReceiptsTest, OneReceiptConfirmsBothTheChatWindowAndTheSendJobThatWaitForIt)
{
    const MsgPacket sender = AddSender();
    RecordingChat* chat = ChatAwaitingReceipt(sender);
    CSendJobWnd* job = JobAwaitingReceipt(sender);
    // With different numbers, a receipt that names one message could not confirm both. The empty
    // number sent below can.
    ASSERT_NE(chat->m_nPacketNo, job->m_nPacketNo);

    DeliverFromSender(0x21, std::to_string(job->m_nPacketNo - 1), 900);  // an older message's receipt
    EXPECT_FALSE(chat->AllRecipientsAcknowledged());
    EXPECT_FALSE(job->AllRecipientsAcknowledged());
    DeliverFromSender(0x21, "", 901);  // an empty number confirms whatever waits
    EXPECT_TRUE(chat->AllRecipientsAcknowledged());
    EXPECT_TRUE(job->AllRecipientsAcknowledged());
    EXPECT_TRUE(engine->notices.empty());
}

TEST_F(ReceiptsTest, AbsenceAnswerIsShownOnlyWhenAwaitedAndWithinTheBoxLimit)
{
    std::vector<PromptRecord> boxes;
    SetPromptScript([&](const PromptRecord& box) {
        boxes.push_back(box);
        return IDOK;
    });
    const MsgPacket sender = AddSender();
    DeliverFromSender(0x51, "开会中", 900);  // nobody asked
    EXPECT_TRUE(boxes.empty());

    // The job's message makes an absence answer expected, so the same text that was ignored above
    // now opens a box.
    JobAwaitingReceipt(sender);
    DeliverFromSender(0x51, "开会中", 901);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "开会中");
    EXPECT_EQ(boxes[0].caption.find('('), std::string::npos);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));

    settings.RECVMAXNT_STR = 0;
    // A new waiting job, so that the missing box is due to the limit of 0 and not to nobody
    // waiting.
    JobAwaitingReceipt(sender);
    DeliverFromSender(0x51, "开会中", 902);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ReceiptsTest, AbsenceBoxesDoNotWaitAndFourStayOpenAtOnce)
{
    QCoreApplication::processEvents();  // boxes of the tests before are closed
    // Above the number of answers sent here, so this setting is not what stops the fifth box.
    settings.RECVMAXNT_STR = 10;
    std::vector<PromptRecord> boxes;
    SetPromptScript([&](const PromptRecord& box) {
        boxes.push_back(box);
        return IDOK;
    });
    const MsgPacket sender = AddSender();
    // Each box is closed only from the event loop: none waits for its answer, so the fifth finds four open.
    for (DWORD number = 910; number < 915; ++number) {
        // One waiting job per answer, because an absence text is shown only while something awaits
        // it.
        JobAwaitingReceipt(sender);
        DeliverFromSender(0x51, "开会中", number);
    }
    EXPECT_EQ(boxes.size(), 4u);
    // Running the event loop closes the four boxes and frees their places. The total then becomes
    // 5, four plus the new one; the answer dropped earlier is not shown afterwards.
    QCoreApplication::processEvents();
    JobAwaitingReceipt(sender);
    DeliverFromSender(0x51, "开会中", 915);
    EXPECT_EQ(boxes.size(), 5u);
}

TEST_F(ReceiptsTest, ARepeatedReadNoticeIsAnsweredAgainButShownOnce)
{
    // Recorded under number 0 because the notices below have an empty body, which reads as 0.
    SealedMessageSentTo(AddSender(), 0);
    // Both copies carry packet number 4711, so the second is a repetition. It is still answered,
    // as the first answer may have been lost, but adds no second notice or log entry.
    for (int copy = 0; copy < 2; ++copy)
        DeliverFromSender(0x30 | kReadCheck, "", 4711);
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& [datagram, packet] : sent)
        EXPECT_EQ(packet.command & 0xFF, kAnsReadMsg);
    EXPECT_EQ(engine->notices.size(), 1u);
    EXPECT_EQ(app.ChatLog().Pending().size(), 1u);
}

}  // namespace
