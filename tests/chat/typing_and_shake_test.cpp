/*
 * Checks typing notices and shakes between the user and a peer: what the chat shows, what the
 * engine answers and what it ignores. Each test starts with one listed peer and a recording
 * window. Packets go straight to the engine's handlers or, through Deliver, in as datagrams. The
 * tests of incoming shakes replace the clock, so they can step exactly to the five-second limit.
 */
#include "chat_window_recorder.h"
#include "app/messenger_app.h"
#include "net/shaken_peers.h"
#include "panel_engine_fixture.h"
#include "media/doodle_board.h"
#include "net/message_commands.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

namespace {

constexpr DWORD kDrawing = 0x1000000;
constexpr char kPeerMac[] = "AABBCCDDEE07";

class TypingAndShakeTest : public PanelEngineTest {
protected:
    void SetUp() override
    {
        PanelEngineTest::SetUp();
        app.SetMainWindow(nullptr);
        const MsgPacket entry = PacketFrom("li", "LIPC", "198.18.0.7", 0x03, "小李", "研发部", kPeerMac);
        engine->OnAnsEntry(&entry);
        chat = OpenRecordingChat(app, *engine, entry);
        // Throws away whatever listing the peer and opening the window sent, so the tests count
        // only their own datagrams.
        TakeSent();
    }
    void TearDown() override
    {
        app.ChatRegistry().DeleteAll();
        PanelEngineTest::TearDown();
    }
    MsgPacket FromPeer(DWORD command)
    {
        return PacketFrom("li", "LIPC", "198.18.0.7", command, "", nullptr, kPeerMac);
    }
    // Reading also empties the record, so each call reports what was sent since the last one; a
    // call whose result is unused just clears it.
    std::vector<DWORD> SentCommands()
    {
        std::vector<DWORD> commands;
        for (const auto& [datagram, packet] : TakeSent()) commands.push_back(packet.command);
        return commands;
    }

    RecordingChat* chat = nullptr;
};

TEST_F(TypingAndShakeTest, TypingNoticesReachAShownWindowAndTheQueryIsAnsweredWhenIdle)
{
    BuddyRecord* peer = chat->m_peers.front();
    // Drawing is the typing command with an extra option bit. The window receives 1 for typing, 2
    // for drawing and 0 for stopped.
    const MsgPacket typing = FromPeer(kCommandTyping), drawing = FromPeer(kCommandTyping | kDrawing),
                    stopped = FromPeer(kCommandStoppedTyping);
    engine->OnPeerTyping(&typing);
    EXPECT_TRUE(chat->typing.empty());  // a hidden window shows nothing of it

    chat->show();
    engine->OnPeerTyping(&typing);
    engine->OnPeerTyping(&drawing);
    engine->OnPeerTyping(&stopped);
    ASSERT_EQ(chat->typing.size(), 3u);
    EXPECT_EQ(chat->typing[0].sender, peer);
    EXPECT_EQ(chat->typing[0].activity, 1);
    EXPECT_EQ(chat->typing[1].activity, 2);
    EXPECT_EQ(chat->typing[2].activity, 0);

    // "Still typing?" gets "stopped" only while the user's window announces nothing.
    const MsgPacket query = FromPeer(kCommandTypingQuery);
    // While something is announced the query gets no answer at all.
    chat->announcement = 1;
    engine->OnTypingQuery(&query);
    EXPECT_TRUE(SentCommands().empty());
    chat->announcement = 0;
    engine->OnTypingQuery(&query);
    EXPECT_EQ(SentCommands(), std::vector<DWORD>{kCommandStoppedTyping});
}

TEST_F(TypingAndShakeTest, AShakeIsAnsweredShownAndNotedAtMostOncePerFiveSeconds)
{
    ClockOverride clock(100000, 0);
    const MsgPacket shake = FromPeer(kCommandShake);
    engine->OnShake(&shake);
    EXPECT_EQ(SentCommands(), std::vector<DWORD>{kCommandShakeDelivered});
    // TRUE marks a shake from the peer; the peer's answer to the user's own shake arrives as
    // FALSE, as the test of that answer shows.
    EXPECT_EQ(chat->shakes, std::vector<BOOL>{TRUE});
    ASSERT_EQ(chat->lines.size(), 1u);
    EXPECT_TRUE(chat->lines[0].starts_with("对方刚给您发送了一个闪屏振动.(时间")) << chat->lines[0];

    // A flood within five seconds is dropped whole: no answer, no shake, no line.
    clock.AdvanceMs(4999);
    engine->OnShake(&shake);
    EXPECT_TRUE(SentCommands().empty());
    EXPECT_EQ(chat->shakes.size(), 1u);
    // 4999 + 1 ms is exactly five seconds after the first shake, and that is enough. The shake
    // dropped in between did not restart the wait.
    clock.AdvanceMs(1);
    engine->OnShake(&shake);
    EXPECT_EQ(chat->shakes.size(), 2u);

    // While the user is away the shake still shows, but the shaker's window is not shaken back.
    SentCommands();
    settings.ABSENCECHECK_STR = 1;
    clock.AdvanceMs(5000);
    engine->OnShake(&shake);
    EXPECT_TRUE(SentCommands().empty());
    EXPECT_EQ(chat->shakes.size(), 3u);
}

TEST_F(TypingAndShakeTest, AShakeAddsNoHostAndMakesNoWindow)
{
    ClockOverride clock(100000, 0);
    // Taken before any shake, to show at the end that no window was added.
    const std::size_t windows = app.ChatRegistry().MappedCount();
    // From a host that is not listed: nothing at all, however many ports it uses.
    for (int i = 0; i < 3; ++i) {
        Deliver(Datagram(kCommandShake, 4, "AABBCCDDEE09", "", 1000 + i), "198.18.0.9");
        // Stepping past the limit each time means the silence comes from the host being unlisted
        // and not from the five-second rule.
        clock.AdvanceMs(5000);
    }
    EXPECT_TRUE(SentCommands().empty());
    const MsgPacket stranger = PacketFrom("x", "X", "198.18.0.9", kCommandShake, "");
    EXPECT_EQ(engine->Hosts().FindByAddress(&stranger), nullptr);

    // From listed hosts without a window: answered, and each shake waits in an unseen chat.
    for (int i = 0; i < 3; ++i) {
        // Three addresses share one MAC, and the clock stands still between them. All three are
        // answered, so the limit for one address does not hold back the others.
        const std::string dotted = "198.18.0." + std::to_string(20 + i);
        const MsgPacket entry = PacketFrom("w", "WPC", dotted.c_str(), 0x03, "小王", "研发部", "AABBCCDDEE20");
        // The host must be listed first, or its shake would be ignored like the stranger's.
        engine->OnAnsEntry(&entry);
        Deliver(Datagram(kCommandShake, 4, "AABBCCDDEE20", "", 2000 + i), dotted.c_str());
    }
    EXPECT_EQ(SentCommands(), std::vector<DWORD>(3, kCommandShakeDelivered));
    EXPECT_EQ(app.ChatRegistry().MappedCount(), windows);
    EXPECT_EQ(app.ChatRegistry().Unseen().Count(), 3u);
}

TEST_F(TypingAndShakeTest, TheAnswerToOwnShakeShakesOnlyForAShakenPeer)
{
    const MsgPacket delivered = FromPeer(kCommandShakeDelivered);
    engine->OnShakeDelivered(&delivered);
    EXPECT_TRUE(chat->shakes.empty());
    // Shaken peers are remembered by MAC. Before this call the same packet does nothing; after it
    // the window shakes once.
    RememberShakenPeer(kPeerMac);
    engine->OnShakeDelivered(&delivered);
    EXPECT_EQ(chat->shakes, std::vector<BOOL>{FALSE});
}

}  // namespace

TEST_F(TypingAndShakeTest, AStrokeOnTheBoardTellsThePeerThatTheUserDraws)
{
    settings.ShowInputStatus = 1;
    // Attaching the engine's context and making sure of a window handle come before TakeSent, so
    // anything these steps send is not counted as part of the stroke.
    chat->Attach(engine->ChatContext());
    if (chat->GetSafeHwnd() == nullptr) chat->CreateWindowHandle();
    TakeSent();
    chat->resize(520, 480);
    chat->show();
    // The board is shown by this command; the mouse events below need it visible.
    chat->OnCommand(kChatDoodleMode);
    CDoodleBoard& board = chat->m_doodle.Board();
    ASSERT_TRUE(board.isVisible());
    const QPoint from(10, 10), to(60, 30);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), board.mapToGlobal(QPointF(from)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&board, &press);
    // In Qt a move event names no button of its own; the held left button goes in the second
    // button argument, which is what makes this a stroke.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), board.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&board, &move);
    // The press and the move together send exactly one notice, with the drawing bit set.
    EXPECT_EQ(SentCommands(), std::vector<DWORD>{kCommandTyping | kDrawing});
    // This is the dialog's own state constant, not the option bit of the same name at the top.
    EXPECT_EQ(chat->m_nTypingState, CChatDlg::kDrawing);
}
