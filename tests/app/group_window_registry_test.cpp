// The application's open group windows: found by the room's id, made hidden or shown as the opener
// asks and filled with the room's online members, closed into the unread queue or freed, opened from
// the queue and from a notice link, and deleted at the end.
#include "app/app_group_views.h"
#include "controls/notice_popup_dlg.h"
#include "groups/group_chat_dlg.h"
#include "platform/text_encoding.h"
#include "mainwnd/tray_main_dlg_fixture.h"

#include <QCoreApplication>

#include <QPointer>

#include <cstring>

namespace {

constexpr DWORD kRoomId = 0x00c0ffee;

class GroupWindowRegistryTest : public TrayMainDlgTest {
protected:
    GroupWindowRegistryTest()
    {
        GroupRecord room;
        room.id = kRoomId;
        std::strcpy(room.name, "研发群");
        app.Groups()->m_records.push_back(room);
        app.Groups()->m_idMap[kRoomId] = "00c0ffee";
    }
    ~GroupWindowRegistryTest() override { app.GroupRegistry().DeleteAll(); }

    int OpenWindows() const
    {
        int count = 0;
        for (ListNode* node = app.GroupWindows()->GetTail(); node != nullptr;
             node = app.GroupWindows()->GetPrev(node))
            ++count;
        return count;
    }
};

}  // namespace

TEST_F(GroupWindowRegistryTest, ARoomHasOneWindowMadeAsTheOpenerAsks)
{
    EXPECT_EQ(app.GroupRegistry().Find(kRoomId),
              nullptr);  // find only: nothing made
    EXPECT_EQ(OpenWindows(), 0);

    CGroupChatDlg* hidden =
        app.GroupRegistry().Open(*app.Groups()->Find(kRoomId), GroupShowMode::kFindOnly, GroupCreateMode::kHidden);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(QStringToGbk(hidden->windowTitle()), "研发群 - 群(12648430)");
    EXPECT_EQ(app.GroupRegistry().Find(kRoomId), hidden);
    EXPECT_EQ(app.GroupRegistry().Open(*app.Groups()->Find(kRoomId), GroupShowMode::kShown), hidden);
    EXPECT_TRUE(hidden->isVisible());
    EXPECT_EQ(OpenWindows(), 1);

    app.GroupRegistry().DeleteAll();
    EXPECT_EQ(OpenWindows(), 0);
}

TEST_F(GroupWindowRegistryTest, ANewWindowListsTheRoomsOnlineMembers)
{
    BuddyRecord* li = OnlineBuddy("li", "AABBCCDDEE07");
    BuddyRecord* wang = OnlineBuddy("wang", "AABBCCDDEE08");
    li->extensionLevel = wang->extensionLevel = 4;
    OnlineBuddy("zhao", "AABBCCDDEE09")->extensionLevel = 4;
    ASSERT_TRUE(app.Groups()->AddMembership(kRoomId, "AABBCCDDEE07"));
    ASSERT_TRUE(app.Groups()->AddMembership(kRoomId, "AABBCCDDEE08"));

    CGroupChatDlg* window = app.GroupRegistry().Open(*app.Groups()->Find(kRoomId), GroupShowMode::kHidden);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->m_treeMembers.topLevelItemCount(), 2);
    // A buddy that goes leaves the open window.
    panel->engine.Port().RemoveBuddyFromGroupViews(li);
    EXPECT_EQ(window->m_treeMembers.topLevelItemCount(), 1);
}

TEST_F(GroupWindowRegistryTest, AQueuedWindowOnlyHidesAndOpensFromTheQueueWithItsCountCleared)
{
    QPointer<CGroupChatDlg> window = app.GroupRegistry().Open(*app.Groups()->Find(kRoomId), GroupShowMode::kHidden);
    ASSERT_NE(window, nullptr);
    app.Groups()->Find(kRoomId)->unreadCount = 3;
    panel->QueuePendingWindow(window.data(), 1);
    window->close();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(OpenWindows(), 1);

    // The tray's click opens the oldest waiting window.
    this->window->SendMessage(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_LBUTTONUP);
    EXPECT_TRUE(panel->m_pendingWindows.empty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(app.Groups()->Find(kRoomId)->unreadCount, 0);

    // Out of the queue, closing frees it.
    window->close();
    EXPECT_EQ(OpenWindows(), 0);
    EXPECT_EQ(app.GroupRegistry().Find(kRoomId), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(GroupWindowRegistryTest, TheNoticeLinkShowsTheRoomAndClearsItsCount)
{
    app.Groups()->Find(kRoomId)->unreadCount = 2;
    app.GroupViews()->ShowGroupFromNotice(kRoomId);
    CGroupChatDlg* window = app.GroupRegistry().Find(kRoomId);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(app.Groups()->Find(kRoomId)->unreadCount, 0);
}

TEST_F(GroupWindowRegistryTest, ThePanelsPopupFollowsTheRoomsLinksItsGroupsRegistered)
{
    CNoticePopupDlg& popup = *panel->NoticePopup();
    app.Groups()->Find(kRoomId)->unreadCount = 2;
    panel->AddNotice({.title = "群消息", .text = "研发群", .link = "#QUNID:00c0ffee", .lifetime = 10});
    EXPECT_EQ(popup.Links().ActionWord("#QUNID:00c0ffee"), "打开");
    popup.OnLButtonDown(popup.m_rcAction.center());
    CGroupChatDlg* window = app.GroupRegistry().Find(kRoomId);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(app.Groups()->Find(kRoomId)->unreadCount, 0);
    EXPECT_EQ(popup.Notices().Count(), 0);  // the room is seen: its notice goes

    // An invitation's word agrees, and its notice goes once followed (the room is held: nothing sent).
    popup.ClearAndClose();
    panel->AddNotice(
        {.title = "邀请加入群通知", .text = "研发群", .link = "#ADDQUNID:00c0ffee", .lifetime = 10});
    EXPECT_EQ(popup.Links().ActionWord("#ADDQUNID:00c0ffee"), "同意");
    popup.OnLButtonDown(popup.m_rcAction.center());
    EXPECT_EQ(popup.Notices().Count(), 0);
    EXPECT_FALSE(popup.isVisible());
}
