// The unread queue: taking windows out of it, the blinking it drives, and opening its oldest window
// from the tray, the hot key and a shaking chat window.
#include "common/ip_address_text.h"
#include "app/head_image_lists.h"
#include "mainwnd/pending_icon.h"
#include "mainwnd/unread_box_dlg.h"
#include "net/message_commands.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "support/test_folder.h"
#include "tray_main_dlg_fixture.h"

#include <arpa/inet.h>

namespace {

class UnreadQueueTest : public TrayMainDlgTest {
protected:
    // A hidden chat window that got a sealed message while it waited.
    RecordingChat* WaitingChat(const std::string& name)
    {
        RecordingChat* chat = ChatWith(OnlineBuddy(name, name + "-id"));
        chat->Attach({.manager = &manager, .hosts = &panel->engine.Hosts(), .settings = &settings});
        MsgPacket sealed;
        sealed.packetNumber = 77;
        sealed.command = 0x20 | kOptionSealed;
        chat->RememberSealedMessage(sealed);
        return chat;
    }
    std::vector<QObject*> Queue() const { return panel->m_pendingWindows; }
    // The settings are stored as an XML file in a fresh folder: its path.
    std::string StoreSettingsInFreshXmlFile()
    {
        settings.useXml = TRUE;
        const std::string stored = FreshTestFolder() + "/TovikCfg.xml";
        std::strcpy(settings.xmlPath, stored.c_str());
        return stored;
    }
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
    EXPECT_TRUE(panel->Blinking());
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
    EXPECT_TRUE(panel->Blinking());

    panel->DequeuePendingWindow(&a, FALSE, TRUE);
    EXPECT_FALSE(a.isVisible());
    settings.StatusValue |= 0x40;  // invisible: the tray comes back to the invisible icon
    panel->DequeuePendingWindow(&c, TRUE, TRUE);
    EXPECT_TRUE(Queue().empty());
    EXPECT_TRUE(panel->m_pendingKinds.empty() && panel->m_pendingCounts.empty());
    EXPECT_FALSE(panel->Blinking());
    EXPECT_EQ(ShownIcon(), window->Tray().m_invisibleIcon.cacheKey());

    // The timer no longer runs: queuing again starts the blinking afresh with the message icon.
    panel->QueuePendingWindow(&a, 0);
    EXPECT_TRUE(panel->Blinking());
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
    EXPECT_FALSE(panel->Blinking());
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

TEST(PendingImageTest, TheHeadImageFallsBackToTheSecondIconThenToImageOne)
{
    const struct {
        int kind, level, head, second, expected;
    } cases[] = {
        {1, 4, 3, 3, 85},   // a group room
        {0, 0, 3, 5, 0},    // a plain IPMSG peer
        {0, 4, 3, 5, 4},    // head icon + 1
        {0, 4, 90, 5, 6},   // head icon + 1 not below 91: the second icon + 1
        {0, 4, 90, 95, 1},  // neither: image 1
        {0, 4, -7, 95, 1},  // a peer's nonsense stays inside the list
    };
    for (const auto& c : cases) {
        BuddyRecord peer;
        peer.extensionLevel = c.level;
        peer.headIcon = c.head;
        peer.announcedHeadIcon = c.second;
        EXPECT_EQ(PendingImageIndex(c.kind, peer, 91), c.expected) << c.head << " " << c.second;
    }
}

TEST_F(UnreadQueueTest, TheTrayBlinksWithTheFirstSendersHeadImageAndFollowsTheQueue)
{
    BuildHeadImageLists(app.HeadImages().Large(), app.HeadImages().Small());
    BuddyRecord* li = OnlineBuddy("li", "li-id");
    li->extensionLevel = 4;
    li->headIcon = 3;
    BuddyRecord* wang = OnlineBuddy("wang", "wang-id");
    wang->extensionLevel = 4;
    wang->headIcon = 90;  // beyond the list: the second icon
    wang->announcedHeadIcon = 7;
    RecordingChat* first = ChatWith(li);
    RecordingChat* second = ChatWith(wang);
    panel->QueuePendingWindow(first, 0);
    panel->QueuePendingWindow(second, 0);
    panel->QueuePendingWindow(first, 0);
    EXPECT_EQ(panel->m_pendingCounts, (std::vector<int>{2, 1}));
    // Each sender's tree row counts its waiting messages.
    EXPECT_EQ(panel->WaitingMessages(*li), 2);
    EXPECT_EQ(panel->WaitingMessages(*wang), 1);
    const qint64 liImage = window->Tray().m_pendingIcon.cacheKey();
    EXPECT_FALSE(window->Tray().m_pendingIcon.isNull());

    // The timer's ticks alternate the sender's image with the status icon.
    std::vector<qint64> shown;
    for (int tick = 0; tick < 4; ++tick) {
        panel->OnBlinkTimer();
        shown.push_back(ShownIcon());
    }
    const qint64 status = window->Tray().m_currentIcon.cacheKey();
    EXPECT_EQ(shown, (std::vector<qint64>{status, liImage, status, liImage}));

    panel->DequeuePendingWindow(first, TRUE, TRUE);
    EXPECT_EQ(panel->WaitingMessages(*li), 0);
    EXPECT_NE(window->Tray().m_pendingIcon.cacheKey(), liImage);  // now the second sender's image
    EXPECT_FALSE(window->Tray().m_pendingIcon.isNull());
    panel->DequeuePendingWindow(second, TRUE, TRUE);
    EXPECT_TRUE(window->Tray().m_pendingIcon.isNull());
    EXPECT_EQ(ShownIcon(), window->Tray().m_normalIcon.cacheKey());

    // Without head images the tray falls back to the message icon.
    app.HeadImages().Small().clear();
    first->hide();
    panel->QueuePendingWindow(first, 0);
    EXPECT_EQ(ShownIcon(), window->Tray().m_messageIcon.cacheKey());
}

TEST_F(UnreadQueueTest, TheUnreadBoxListsTheQueueAndItsClicksOpenOrDismiss)
{
    settings.ShowRecvMsgBox = 1;
    RecordingChat* chats[3] = {WaitingChat("li"), WaitingChat("wang"), WaitingChat("zhao")};
    for (RecordingChat* chat : chats) panel->QueuePendingWindow(chat, 0);
    window->SendMessage(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_MOUSEMOVE);
    CUnreadBoxDlg& box = window->UnreadBox();
    ASSERT_TRUE(box.isVisible());
    EXPECT_EQ(box.height(), 150);
    EXPECT_EQ(box.width(), 190);
    EXPECT_EQ(box.m_windows, Queue());

    box.OnLButtonDown(QPoint(60, 75));  // line 2: the second window
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(chats[1]->isVisible());
    EXPECT_EQ(TakeReadNotices(), 1);
    EXPECT_EQ(Queue(), (std::vector<QObject*>{chats[0], chats[2]}));

    window->SendMessage(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_MOUSEMOVE);
    box.OnLButtonDown(box.m_rcIgnore.center());  // dismissed: closed, not shown
    EXPECT_TRUE(Queue().empty());
    EXPECT_FALSE(chats[0]->isVisible() || chats[2]->isVisible());
    EXPECT_EQ(TakeReadNotices(), 0);

    panel->QueuePendingWindow(chats[0], 0);
    panel->QueuePendingWindow(chats[2], 0);
    window->SendMessage(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_MOUSEMOVE);
    box.OnLButtonDown(box.m_rcViewAll.center());
    EXPECT_TRUE(Queue().empty());
    EXPECT_TRUE(chats[0]->isVisible() && chats[2]->isVisible());
    EXPECT_FALSE(box.isVisible());
}

// "忽略" during a voice call or an assistance leaves that window and its call alone: no question
// whether to end the call, and the call goes on.
TEST_F(UnreadQueueTest, IgnoringTheUnreadBoxAsksNothingDuringACall)
{
    settings.ShowRecvMsgBox = 1;
    std::vector<std::string> asked;
    SetPromptScript([&](const PromptRecord& box) {
        asked.push_back(box.text);
        return IDYES;
    });
    RecordingChat* calling = WaitingChat("li");
    RecordingChat* assisted = WaitingChat("wang");
    calling->SetFeatureButton(RequestButton::kVoice, "取消语聊", TRUE);
    assisted->SetFeatureButton(RequestButton::kAssist, "取消协助", TRUE);
    for (RecordingChat* chat : {calling, assisted}) panel->QueuePendingWindow(chat, 0);
    window->SendMessage(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_MOUSEMOVE);
    CUnreadBoxDlg& box = window->UnreadBox();
    ASSERT_TRUE(box.isVisible());
    box.OnLButtonDown(box.m_rcIgnore.center());
    SetPromptScript({});
    EXPECT_TRUE(asked.empty()) << asked.front();
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(calling->FeatureButtonCaption(RequestButton::kVoice), "取消语聊");
    EXPECT_EQ(assisted->FeatureButtonCaption(RequestButton::kAssist), "取消协助");
    EXPECT_FALSE(box.isVisible());
}

TEST_F(UnreadQueueTest, RecentContactsKeepTheNewestFirstAndOnlyBuddiesWithAnIdentity)
{
    std::vector<BuddyRecord*> buddies;
    for (const char* name : {"a", "b", "c", "d"}) buddies.push_back(OnlineBuddy(name, std::string("00AABBCCDD0") + name));
    std::strcpy(buddies[0]->localGroup, "");
    std::strcpy(buddies[0]->peerGroup, " 研发部 ");
    for (BuddyRecord* buddy : buddies) panel->AddRecentContact(buddy);
    panel->AddRecentContact(buddies[1]);  // third of four moves to the front
    BuddyRecord anonymous;
    panel->AddRecentContact(&anonymous);
    EXPECT_EQ(settings.lastPersonKeys,
              (std::vector<std::string>{"00AABBCCDD0b", "00AABBCCDD0d", "00AABBCCDD0c", "00AABBCCDD0a"}));
    ASSERT_EQ(settings.LASTPERSON_STR.size(), 4u);
    EXPECT_EQ(settings.LASTPERSON_STR[3], "a(aPC)(组名:研发部)(IP:" + FormatIpAddress(ntohl(buddies[0]->address)) +
                                              ")(a)(00-AA-BB-CC-DD-0a)");
}

TEST_F(UnreadQueueTest, RecentContactsAreStoredOnlyWhenTheListChanges)
{
    const std::string stored = StoreSettingsInFreshXmlFile();
    BuddyRecord* first = OnlineBuddy("a", "00AABBCCDD0a");
    BuddyRecord* second = OnlineBuddy("b", "00AABBCCDD0b");
    const auto storedAfter = [&](BuddyRecord* buddy) {
        RemovePath(stored);
        panel->AddRecentContact(buddy);
        return PathExists(stored);
    };
    EXPECT_TRUE(storedAfter(first));
    EXPECT_FALSE(storedAfter(first));  // already the newest, with the same text
    std::strcpy(first->displayName, "a2");
    EXPECT_TRUE(storedAfter(first));  // its text changed
    EXPECT_TRUE(storedAfter(second));
    EXPECT_TRUE(storedAfter(first));  // back to the front
    EXPECT_EQ(settings.lastPersonKeys, (std::vector<std::string>{"00AABBCCDD0a", "00AABBCCDD0b"}));
    EXPECT_EQ(settings.LASTPERSON_STR.front().substr(0, 3), "a2(");
}

// Peers heard in turn move to the front each time, but the settings file is written once for them all
// within the pace of heard contacts; the user's own writing is stored at once.
TEST_F(UnreadQueueTest, RecentContactsHeardInTurnAreStoredOnceAPace)
{
    const std::string stored = StoreSettingsInFreshXmlFile();
    BuddyRecord* first = OnlineBuddy("a", "00AABBCCDD0a");
    BuddyRecord* second = OnlineBuddy("b", "00AABBCCDD0b");
    panel->AddRecentContact(first, ContactBy::kHearing);
    EXPECT_TRUE(PathExists(stored));  // the first of a pace is stored at once
    RemovePath(stored);
    for (int i = 0; i < 100; ++i) {
        panel->AddRecentContact(second, ContactBy::kHearing);
        panel->AddRecentContact(first, ContactBy::kHearing);
    }
    EXPECT_FALSE(PathExists(stored));
    EXPECT_EQ(settings.lastPersonKeys, (std::vector<std::string>{"00AABBCCDD0a", "00AABBCCDD0b"}));
    panel->AddRecentContact(second, ContactBy::kWriting);
    EXPECT_TRUE(PathExists(stored));
    CSettings read(0, 0);
    read.useXml = TRUE;
    std::strcpy(read.xmlPath, stored.c_str());
    read.Load();
    EXPECT_EQ(read.lastPersonKeys, (std::vector<std::string>{"00AABBCCDD0b", "00AABBCCDD0a"}));
}

TEST_F(UnreadQueueTest, RecentContactsKeepTheTenNewest)
{
    std::vector<BuddyRecord*> buddies;
    for (int i = 0; i < 12; ++i) {
        buddies.push_back(OnlineBuddy("p" + std::to_string(i), "00AABBCCDD" + std::to_string(10 + i)));
        panel->AddRecentContact(buddies.back());
    }
    ASSERT_EQ(settings.lastPersonKeys.size(), 10u);
    EXPECT_EQ(settings.LASTPERSON_STR.size(), 10u);
    EXPECT_EQ(settings.lastPersonKeys.front(), "00AABBCCDD21");
    EXPECT_EQ(settings.lastPersonKeys.back(), "00AABBCCDD12");
    panel->AddRecentContact(buddies[0]);  // pushed out, back at the front
    EXPECT_EQ(settings.lastPersonKeys.front(), "00AABBCCDD10");
    EXPECT_EQ(settings.lastPersonKeys.back(), "00AABBCCDD13");
}
