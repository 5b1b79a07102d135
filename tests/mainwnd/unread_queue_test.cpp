// The unread queue: taking windows out of it, the blinking it drives, and opening its oldest window
// from the tray, the hot key and a shaking chat window.
#include "net/engine_timers.h"
#include "net/message_commands.h"
#include "tray_main_dlg_fixture.h"

namespace {

class UnreadQueueTest : public TrayMainDlgTest {
protected:
    // A hidden chat window that got a sealed message while it waited.
    RecordingChat* WaitingChat(const std::string& name)
    {
        RecordingChat* chat = ChatWith(OnlineBuddy(name, name + "-id"));
        chat->Attach(&manager, &panel->m_buddyList, &settings, nullptr, nullptr, nullptr);
        MsgPacket sealed;
        sealed.packetNumber = 77;
        sealed.command = 0x20 | kOptionSealed;
        chat->RememberSealedMessage(sealed);
        return chat;
    }
    std::vector<QObject*> Queue() const { return panel->m_pendingWindows; }
    // The read notices that went out since the last call.
    int TakeReadNotices()
    {
        int count = 0;
        for (const SentDatagram& datagram : manager.sent)
            count += datagram.bytes.find(":48:77") != std::string::npos ? 1 : 0;  // 0x30 with the number
        manager.sent.clear();
        return count;
    }
};

}  // namespace

TEST_F(UnreadQueueTest, DequeuingKeepsTheOrderAndTheLastOneStopsTheBlinkingOnTheStatusIcon)
{
    QWidget a, b, c;
    panel->QueuePendingWindow(&a, 0);
    panel->QueuePendingWindow(&b, 1);
    panel->QueuePendingWindow(&c, 0);
    panel->QueuePendingWindow(&c, 0);
    EXPECT_EQ(panel->m_nBlinkTimer, kUnreadBlinkTimer);
    EXPECT_EQ(ShownIcon(), window->Tray().m_messageIcon.cacheKey());

    panel->DequeuePendingWindow(&b, TRUE, TRUE);
    EXPECT_EQ(Queue(), (std::vector<QObject*>{&a, &c}));
    EXPECT_EQ(panel->m_pendingKinds, (std::vector<int>{0, 0}));
    EXPECT_EQ(panel->m_pendingCounts, (std::vector<int>{1, 2}));
    EXPECT_TRUE(b.isVisible());

    QWidget stranger;  // not queued: nothing changes, nothing shows
    panel->DequeuePendingWindow(&stranger, TRUE, TRUE);
    EXPECT_FALSE(stranger.isVisible());
    EXPECT_EQ(Queue().size(), 2u);
    EXPECT_EQ(panel->m_nBlinkTimer, kUnreadBlinkTimer);

    panel->DequeuePendingWindow(&a, FALSE, TRUE);
    EXPECT_FALSE(a.isVisible());
    settings.StatusValue |= 0x40;  // invisible: the tray comes back to the invisible icon
    panel->DequeuePendingWindow(&c, TRUE, TRUE);
    EXPECT_TRUE(Queue().empty());
    EXPECT_TRUE(panel->m_pendingKinds.empty() && panel->m_pendingCounts.empty());
    EXPECT_EQ(panel->m_nBlinkTimer, 0u);
    EXPECT_EQ(ShownIcon(), window->Tray().m_invisibleIcon.cacheKey());

    // The timer no longer runs: queuing again starts the blinking afresh with the message icon.
    panel->QueuePendingWindow(&a, 0);
    EXPECT_EQ(panel->m_nBlinkTimer, kUnreadBlinkTimer);
    EXPECT_EQ(ShownIcon(), window->Tray().m_messageIcon.cacheKey());
}

TEST_F(UnreadQueueTest, TheTrayClickOpensTheOldestChatSendsItsReadNoticeAndDequeuesIt)
{
    RecordingChat* first = WaitingChat("li");
    RecordingChat* second = WaitingChat("wang");
    QWidget group;  // a group window is only shown as it leaves the queue
    panel->QueuePendingWindow(&group, 1);
    panel->QueuePendingWindow(first, 0);
    panel->QueuePendingWindow(second, 0);

    window->SendMessage(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_LBUTTONUP);
    EXPECT_EQ(Queue(), (std::vector<QObject*>{first, second}));
    EXPECT_TRUE(group.isVisible());
    EXPECT_EQ(TakeReadNotices(), 0);

    window->SendMessage(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_LBUTTONUP);
    EXPECT_EQ(Queue(), (std::vector<QObject*>{second}));
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->activations, 1);
    EXPECT_EQ(TakeReadNotices(), 1);
    EXPECT_FALSE(second->isVisible());

    window->SendMessage(WM_HOTKEY, kUnreadHotKey);
    EXPECT_TRUE(Queue().empty());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(TakeReadNotices(), 1);
    EXPECT_EQ(panel->m_nBlinkTimer, 0u);
    EXPECT_EQ(ShownIcon(), window->Tray().m_normalIcon.cacheKey());
}

TEST_F(UnreadQueueTest, TheUnreadHotKeyWithNothingWaitingShowsTheMainWindow)
{
    window->HideToTray();
    window->SendMessage(WM_HOTKEY, kUnreadHotKey);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->m_bHiddenToTray);
}

TEST_F(UnreadQueueTest, AShakingChatLeavesTheQueueOnlyAsAChatEntry)
{
    QWidget chat, group;
    panel->QueuePendingWindow(&group, 1);
    window->ShowPendingChat(&group);  // the same window queued as a group entry stays
    EXPECT_EQ(Queue().size(), 1u);
    panel->QueuePendingWindow(&chat, 0);
    window->ShowPendingChat(&chat);
    EXPECT_EQ(Queue(), (std::vector<QObject*>{&group}));
    EXPECT_TRUE(chat.isVisible());
}
