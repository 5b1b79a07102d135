/*
 * Hands built packets to the engine's OnRecvMessage and checks where each one ends up: the chat
 * window, the pending queue, the plug-ins, the log, a notice or a sound. The fixture can list one
 * sender and open a window for it that records what it is given. Settings and the plug-in result
 * are put in place before each packet, because the outcome is decided within that one call. In
 * these tests it returns 1 for a message shown or queued, and 0 for one that is diverted, refused
 * or automatic.
 */
#include "chat_window_recorder.h"
#include "app/messenger_app.h"
#include "panel_engine_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The command sits in the low bits and the options are higher single bits, so they are joined by
// OR: kSendMsg | kMultiRecipient gives 0x820.
constexpr DWORD kSendMsg = 0x20;
constexpr DWORD kMultiRecipient = 0x800;
constexpr DWORD kNoLog = 0x20000;
constexpr DWORD kFilesAttached = 0x200000;
constexpr DWORD kAutomatic = 0x8000000;
// The tag's fields are read back by the log test: 700 becomes the font weight and the last number,
// 255, its colour.
constexpr char kTagged[] = "你好{/font;-12 0 0 0 700 0 0 0 134 0 16 0 32 宋体 255;}";

class ReceiveMessageTest : public PanelEngineTest {
protected:
    void SetUp() override
    {
        PanelEngineTest::SetUp();
        // No main window by default; the tests that expect notices set one for as long as they
        // need it.
        app.SetMainWindow(nullptr);
        app.ChatLog().EnableWriting(
            FALSE);  // log entries wait in the pending list, where the tests read them
        engine->passMessagesOn = true;
        settings.NOBEEP_STR = 1;
        std::strcpy(settings.SOUNDFILE_STR, "/sounds/msg.wav");
    }
    void TearDown() override
    {
        // Chats go before the base teardown because each attached window holds a pointer to the
        // engine's manager.
        app.ChatRegistry().DeleteAll();
        PanelEngineTest::TearDown();
    }

    // User, address and MAC match those in KnownSenderWithChat, so the packet resolves to that
    // host record. The level decides how the tag is treated: at 4 it is split from the text, at 0
    // it stays part of it.
    MsgPacket Message(DWORD options, const char* text = kTagged, int level = 4)
    {
        return PacketFrom("li", "LIPC", "198.18.0.7", kSendMsg | options, text, nullptr, "AABBCCDDEE07",
                          level);
    }
    // The sender in the host list with a recording chat window.
    RecordingChat* KnownSenderWithChat(int level = 4)
    {
        // Listing the sender through an entry packet first gives it the name 小李 and the group 研发部;
        // a sender known only from its message is shown under its login name, li.
        const MsgPacket entry =
            PacketFrom("li", "LIPC", "198.18.0.7", 0x03, "小李", "研发部", "AABBCCDDEE07", level);
        engine->OnAnsEntry(&entry);
        return OpenRecordingChat(app, *engine, entry);
    }
};

TEST_F(ReceiveMessageTest, MessageFromAnUnknownSenderRegistersItAndReachesANewHiddenChatWindow)
{
    // KnownSenderWithChat is not called here, so both the host record and the window must come
    // from the packet itself.
    const MsgPacket packet = Message(0);
    EXPECT_EQ(engine->OnRecvMessage(&packet), 1);

    BuddyRecord* buddy = engine->Hosts().FindByAddress(&packet);
    ASSERT_NE(buddy, nullptr);
    EXPECT_STREQ(buddy->displayName, "li");
    // Looked up in find-only mode, so that the window found is one the packet made and not one
    // made by this check.
    CChatDlg* chat = app.OpenChatWindow(buddy, ChatShowMode::kFindOnly);
    ASSERT_NE(chat, nullptr);
    // Attached to the engine before it took the packet.
    EXPECT_EQ(chat->m_pMsgManager, engine->Manager());
    // The window keeps the packet as it arrived, font tag included.
    EXPECT_STREQ(chat->m_recvPacket.data, kTagged);
}

TEST_F(ReceiveMessageTest, PluginsSeeTheTextWithoutTheTagAndTheMultiRecipientMark)
{
    KnownSenderWithChat();
    const MsgPacket packet = Message(kMultiRecipient);
    engine->OnRecvMessage(&packet);
    ASSERT_EQ(engine->pluginMessages.size(), 1u);
    EXPECT_EQ(engine->pluginMessages[0][0], "小李");
    EXPECT_EQ(engine->pluginMessages[0][1], "研发部");  // the peer's own group stands for 我的好友
    EXPECT_EQ(engine->pluginMessages[0][2], "你好(多人发送)");
    // Everything after the bytes of 你好 is the tag, so the fourth value holds the tag alone, and
    // text and tag together give back the whole message.
    EXPECT_EQ(engine->pluginMessages[0][3], std::string(kTagged).substr(std::strlen("你好")));

    // A plain IPMSG sender's text stays whole, tag and all.
    engine->pluginMessages.clear();
    // Both the host entry and the packet carry level 0, so the result does not depend on which of
    // the two is read.
    KnownSenderWithChat(0);
    const MsgPacket plain = Message(0, kTagged, 0);
    engine->OnRecvMessage(&plain);
    ASSERT_EQ(engine->pluginMessages.size(), 1u);
    EXPECT_EQ(engine->pluginMessages[0][2], kTagged);
    EXPECT_EQ(engine->pluginMessages[0][3], "");
}

TEST_F(ReceiveMessageTest, PopUpQueueAndNoticeFollowTheSettings)
{
    // The away setting counts only while the user is absent: row three queues, row four, with
    // absent 0, pops up. FilePopup overrides noPopup only for a message with files and a user who
    // is present, so row five pops up while rows six and seven queue. A window already visible is
    // activated even with noPopup set, as in the last row.
    struct Case {
        int noPopup, absenceNoPopup, absent, filePopup;
        DWORD options;
        bool visible;
        bool popsUp, queued, showTip;
    } const cases[] = {
        {0, 0, 0, 0, 0, false, true, false, false},
        {1, 0, 0, 0, 0, false, false, true, true},
        {0, 1, 1, 0, 0, false, false, true, true},
        {0, 1, 0, 0, 0, false, true, false, false},
        {1, 0, 0, 1, kFilesAttached, false, true, false, false},
        {1, 0, 0, 1, 0, false, false, true, true},
        {1, 0, 1, 1, kFilesAttached, false, false, true, true},
        {1, 0, 0, 0, 0, true, true, false, false},
    };
    settings.MsgShowTipWnd = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "noPopup " << c.noPopup << " absenceNoPopup " << c.absenceNoPopup
                                        << " absent " << c.absent << " options " << c.options);
        settings.NOPOPUPCHECK_STR = c.noPopup;
        settings.ABSENCENONPOPUP_STR = c.absenceNoPopup;
        settings.ABSENCECHECK_STR = c.absent;
        settings.FilePopup = c.filePopup;
        RecordingChat* chat = KnownSenderWithChat();
        chat->setVisible(c.visible);
        // The three lists run in parallel, one entry per waiting window, so they are emptied
        // together; an entry left from the row before would spoil the size check below.
        engine->panel.m_pendingWindows.clear();
        engine->panel.m_pendingKinds.clear();
        engine->panel.m_pendingCounts.clear();

        const MsgPacket packet = Message(c.options);
        EXPECT_EQ(engine->OnRecvMessage(&packet), 1);
        // The window is given the message in every row, queued or not; only the tip, the
        // activation and the queue entry differ.
        ASSERT_EQ(chat->shown.size(), 1u);
        EXPECT_EQ(chat->shown[0].showTip, c.showTip);
        EXPECT_EQ(chat->activations, c.popsUp ? 1 : 0);
        EXPECT_EQ(engine->panel.m_pendingWindows.size(), c.queued ? 1u : 0u);
        chat->hide();
        app.ChatRegistry().DeleteAll();
    }
}

TEST_F(ReceiveMessageTest, ASecondMessageForAQueuedWindowRaisesItsCountAndTheTrayBlinks)
{
    // With pop-ups off both messages wait. The second finds its window already queued, so the
    // count goes from 1 to 2 and no second entry is added.
    settings.NOPOPUPCHECK_STR = 1;
    RecordingChat* chat = KnownSenderWithChat();
    const MsgPacket first = Message(0), second = Message(0);
    engine->OnRecvMessage(&first);
    engine->OnRecvMessage(&second);
    ASSERT_EQ(engine->panel.m_pendingWindows.size(), 1u);
    EXPECT_EQ(engine->panel.m_pendingWindows[0], chat);
    EXPECT_EQ(engine->panel.m_pendingKinds[0], 0);
    EXPECT_EQ(engine->panel.m_pendingCounts[0], 2);
    EXPECT_TRUE(engine->panel.Blinking());
}

TEST_F(ReceiveMessageTest, SoundFollowsTheSenderGroupAndAutomaticMessagesStayQuiet)
{
    settings.MemberGroups.resize(2);
    // The map holds the index as text: "1" leads to MemberGroups[1], whose sound settings then
    // apply to senders in 同事.
    settings.groupNameIndex["同事"] = "1";
    BuddyGroupRecord& group = settings.MemberGroups[1];
    group.ownSound = 1;
    std::strcpy(group.soundFile, "/sounds/team.wav");
    KnownSenderWithChat();
    const MsgPacket packet = Message(0), next = Message(0);
    // Must follow KnownSenderWithChat, which creates the record; localGroup is what ties this
    // sender to the group set up above.
    std::strcpy(engine->Hosts().FindByAddress(&packet)->localGroup, "同事");
    settings.NOPOPUPCHECK_STR = 0;
    group.sound = 0;
    engine->OnRecvMessage(&packet);
    EXPECT_TRUE(engine->sounds.empty());
    group.sound = 1;
    engine->OnRecvMessage(&next);
    ASSERT_EQ(engine->sounds.size(), 1u);
    // The group's own file is played instead of the general /sounds/msg.wav from SetUp.
    EXPECT_EQ(engine->sounds[0], std::make_pair(1, std::string("/sounds/team.wav")));

    group.ownSound = 0;
    settings.NOPOPUPCHECK_STR = 1;
    // The group's sound is still on and pop-ups are off, so a normal message would sound and be
    // queued. The count staying at 1 and the empty queue come from the automatic option alone.
    const MsgPacket automatic = Message(kAutomatic);
    EXPECT_EQ(engine->OnRecvMessage(&automatic), 0);
    EXPECT_EQ(engine->sounds.size(), 1u);
    EXPECT_TRUE(engine->panel.m_pendingWindows.empty());
}

TEST_F(ReceiveMessageTest, PluginResultsDropLogOrNoticeInsteadOfTheWindow)
{
    // Result -1 drops the message, -2 only logs it, -3 only gives a notice, -4 does both, and 5
    // lets it through to the window. A logged message makes two entries, header and text, but an
    // empty text logs nothing at all.
    struct Case {
        long result;
        const char* text;
        DWORD options;
        size_t logEntries, notices;
        int windowShows;
    } const cases[] = {
        {-1, kTagged, 0, 0, 0, 0},
        {-2, kTagged, 0, 2, 0, 0},
        {-2, "", 0, 0, 0, 0},
        {-3, kTagged, 0, 0, 1, 0},
        {-4, kTagged, 0, 2, 1, 0},
        {5, kTagged, 0, 0, 0, 1},
        {-1, kTagged, kFilesAttached, 0, 0, 1},  // a message offering files is not shown to the plug-ins
    };
    CMainDlg* anyMainWindow = reinterpret_cast<CMainDlg*>(&app);  // only its presence is read
    app.SetMainWindow(anyMainWindow);
    app.ChatLog().SetSave(TRUE);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "result " << c.result << " options " << c.options);
        RecordingChat* chat = KnownSenderWithChat();
        engine->pluginResult = c.result;
        engine->notices.clear();
        app.ChatLog().Pending().clear();

        const MsgPacket packet = Message(c.options, c.text);
        EXPECT_EQ(engine->OnRecvMessage(&packet), c.windowShows);
        EXPECT_EQ(chat->shown.size(), static_cast<size_t>(c.windowShows));
        EXPECT_EQ(app.ChatLog().Pending().size(), c.logEntries);
        EXPECT_EQ(engine->notices.size(), c.notices);
        app.ChatRegistry().DeleteAll();
    }
    app.SetMainWindow(nullptr);

    // The log has the header in the blue log font and the text without its tag in the tag's font.
    engine->pluginResult = -4;
    // The loop deleted all chats, so the sender needs a new window before the next packet.
    KnownSenderWithChat();
    app.ChatLog().Pending().clear();
    const MsgPacket packet = Message(kMultiRecipient);
    engine->OnRecvMessage(&packet);
    ASSERT_EQ(app.ChatLog().Pending().size(), 2u);
    EXPECT_TRUE(app.ChatLog().Pending()[0].text.starts_with("小李 "));
    EXPECT_TRUE(app.ChatLog().Pending()[0].text.ends_with(" (多人发送)\n"));
    // A Windows COLORREF keeps red in its lowest byte, so 0xFF0000 is blue, while the 255 taken
    // from the tag is red.
    EXPECT_EQ(app.ChatLog().Pending()[0].header.font.color, 0xFF0000u);
    EXPECT_EQ(app.ChatLog().Pending()[1].text, "  你好\n");
    EXPECT_EQ(app.ChatLog().Pending()[1].header.font.lfWeight, 700);
    EXPECT_EQ(app.ChatLog().Pending()[1].header.font.color, 255u);
}

TEST_F(ReceiveMessageTest, NoticeForADivertedMessageNamesTheSender)
{
    app.SetMainWindow(reinterpret_cast<CMainDlg*>(&app));
    // Slot 7 supplies the lifetime of this notice: the 9 stored here is expected back in the last
    // check.
    settings.InfoDelayTime[7] = 9;
    engine->pluginResult = -3;
    KnownSenderWithChat();
    const MsgPacket packet = Message(kMultiRecipient);
    engine->OnRecvMessage(&packet);
    // Cleared before the assertion below, which leaves the test when it fails; the pointer is not
    // a real window and must not remain set for the teardown.
    app.SetMainWindow(nullptr);
    ASSERT_EQ(engine->notices.size(), 1u);
    EXPECT_EQ(engine->notices[0].title, "小李");
    EXPECT_EQ(engine->notices[0].text, "发送人:小李(LIPC)\r\n发送内容(多人发送):你好\r\n");
    EXPECT_EQ(engine->notices[0].icon, 4);
    EXPECT_EQ(engine->notices[0].lifetime, 9);
}

TEST_F(ReceiveMessageTest, APeersDecryptionFailureAnswerAndARefusedWindowGoNowhere)
{
    RecordingChat* chat = KnownSenderWithChat();
    // Recognised before the plug-ins and the window are reached, so neither of them records
    // anything.
    const MsgPacket failure = Message(kNoLog, "(自动回复)解密错误，请检查版本号是否一致!");
    EXPECT_EQ(engine->OnRecvMessage(&failure), 0);
    EXPECT_TRUE(chat->shown.empty());
    EXPECT_TRUE(engine->pluginMessages.empty());

    chat->acceptMessages = FALSE;  // a spam rule blocked it
    const MsgPacket packet = Message(0);
    EXPECT_EQ(engine->OnRecvMessage(&packet), 0);
    // The window is offered the message before it can refuse it, hence one recorded entry; the
    // refusal then stops the sound and the activation and makes the call return 0.
    EXPECT_EQ(chat->shown.size(), 1u);
    EXPECT_TRUE(engine->sounds.empty());
    EXPECT_EQ(chat->activations, 0);
}

}  // namespace
