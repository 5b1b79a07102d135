// Notices as a user meets them on a real X server: a buddy coming online slides the notice popup in at
// the bottom right of the work area; a message for a hidden chat queues it, the tray blinks, the
// unread box lists it and a click on its line opens the chat and empties the queue; "打开" on a buddy's
// or a room's notice opens its chat or room, whose notices then go, or says why nothing could open. The screenshots
// are kept beside the test program (notice_popup.png, unread_box.png).
#include "controls/color_math.h"
#include "controls/notice_popup_dlg.h"
#include "controls/popup_skin.h"
#include "app/group_window_registry.h"
#include "app/head_image_lists.h"
#include "groups/group_chat_dlg.h"
#include "groups/group_commands.h"
#include "groups/group_notice_links.h"
#include "groups/group_panel_dlg.h"
#include "groups/group_record.h"
#include "mainwnd/gfx_out_bar_ctrl.h"
#include "mainwnd/unread_box_dlg.h"
#include "net/buddy_notice.h"
#include "support/pump_events.h"
#include "support/x11_input.h"
#include "tray_main_dlg_fixture.h"

#include <QGuiApplication>
#include <QScreen>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class NoticesOnScreen : public TrayMainDlgTest {
protected:
    NoticesOnScreen() { BuildHeadImageLists(app.HeadImages().Large(), app.HeadImages().Small()); }

    // The screen's picture of a window once it has been drawn where it rests.
    QImage Grab(QWidget& widget, const QRect& where)
    {
        QImage shot;
        PumpUntil(
            [&] {
                if (widget.geometry() != where) return false;
                shot = QGuiApplication::primaryScreen()->grabWindow(0, where.x(), where.y(), where.width(), where.height())
                           .toImage();
                // The frame colour along the top edge tells the window is on the screen.
                return !shot.isNull() && shot.pixelColor(where.width() / 2, 0) == ToQColor(CurrentPopupSkin().frame);
            },
            std::chrono::seconds(5));
        return shot;
    }
};

}  // namespace

TEST_F(NoticesOnScreen, ABuddyComingOnlineSlidesTheNoticePopupIn)
{
    settings.NoTice = 1;
    settings.InfoDelayTime[1] = 30;  // the online notices' lifetime
    panel->m_bViewFilled = 1;
    panel->engine.SetPresenceNoticesOn(1);
    BuddyRecord* li = OnlineBuddy("李明", "AABBCCDDEE01");
    li->extensionLevel = 4;
    li->address = inet_addr("198.18.0.20");  // not the user's own address
    panel->OfferOnlineNotice(li, TRUE);

    CNoticePopupDlg& popup = *panel->NoticePopup();
    ASSERT_EQ(popup.Notices().Count(), 1);
    EXPECT_TRUE(popup.isVisible());
    const QRect rest = popup.RestingGeometry();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(rest.bottomRight(), work.bottomRight());
    EXPECT_LT(rest.width() * rest.height(), work.width() * work.height());
    const QImage shot = Grab(popup, rest);
    ASSERT_FALSE(shot.isNull());
    shot.save(QStringLiteral("notice_popup.png"));
    // The gradient starts in the top colour below the border; "关闭" is blue at the bottom right.
    const QColor top = ToQColor(CurrentPopupSkin().top), below = shot.pixelColor(120, 1);
    EXPECT_LE(std::abs(below.red() - top.red()) + std::abs(below.green() - top.green()) +
                  std::abs(below.blue() - top.blue()),
              6);
    bool blue = false;
    for (int x = popup.m_rcClose.left(); x <= popup.m_rcClose.right() && !blue; ++x)
        for (int y = popup.m_rcClose.top(); y <= popup.m_rcClose.bottom() && !blue; ++y)
            blue = shot.pixelColor(x, y).blue() > 200 && shot.pixelColor(x, y).red() < 80;
    EXPECT_TRUE(blue);
    // Its display timer runs once it rests, and the notice is still there a second later.
    EXPECT_FALSE(popup.IsClosed());
    PumpFor(std::chrono::milliseconds(1100));
    EXPECT_EQ(popup.Notices().Count(), 1);
}

TEST_F(NoticesOnScreen, AMessageForAHiddenChatBlinksTheTrayAndTheUnreadBoxOpensIt)
{
    settings.ShowRecvMsgBox = 1;
    BuddyRecord* wang = OnlineBuddy("王芳", "AABBCCDDEE02");
    wang->extensionLevel = 4;
    wang->headIcon = 5;
    RecordingChat* chat = ChatWith(wang);
    panel->QueuePendingWindow(chat, 0);
    panel->QueuePendingWindow(chat, 0);
    ASSERT_EQ(panel->m_pendingWindows.size(), 1u);
    EXPECT_TRUE(panel->Blinking());
    const std::size_t before = calls.size();
    PumpFor(std::chrono::milliseconds(1200));
    EXPECT_GE(calls.size(), before + 2);  // the timer changed the tray icon at least twice

    window->SendMessage(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_MOUSEMOVE);
    CUnreadBoxDlg& box = window->UnreadBox();
    ASSERT_TRUE(box.isVisible());
    const QImage shot = Grab(box, box.geometry());
    ASSERT_FALSE(shot.isNull());
    shot.save(QStringLiteral("unread_box.png"));
    EXPECT_EQ(shot.height(), 90);
    // The title band in the frame colour, the line's head image drawn over the gradient.
    EXPECT_EQ(shot.pixelColor(100, 3), ToQColor(CurrentPopupSkin().frame));
    EXPECT_NE(shot.pixelColor(24, 45), shot.pixelColor(100, 45));

    // A real click on the line, as the user makes it.
    const QPoint line = box.mapToGlobal(QPoint(60, 45));
    const std::string click =
        "xdotool mousemove " + std::to_string(line.x()) + " " + std::to_string(line.y()) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    EXPECT_TRUE(PumpUntil([&] { return !box.isVisible(); }));
    EXPECT_TRUE(chat->isVisible());
    EXPECT_TRUE(panel->m_pendingWindows.empty());
    EXPECT_FALSE(panel->Blinking());
}

namespace {

NoticeRequest NoticeAbout(const std::string& text, const std::string& link)
{
    NoticeRequest notice;
    notice.title = "消息";
    notice.text = text;
    notice.link = link;
    notice.lifetime = 60;
    return notice;
}

// The user's click on the popup's action word once it rests.
void ClickAction(CNoticePopupDlg& popup)
{
    ASSERT_TRUE(PumpUntil([&] { return popup.geometry() == popup.RestingGeometry(); }));
    const QPoint word = popup.mapToGlobal(popup.m_rcAction.center());
    const std::string click =
        "xdotool mousemove " + std::to_string(word.x()) + " " + std::to_string(word.y()) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
}

}  // namespace

TEST_F(NoticesOnScreen, ANewNoticeIsShownAndOpeningAChatTakesItsNoticesAway)
{
    BuddyRecord* wang = OnlineBuddy("王芳", "AABBCCDDEE02");
    BuddyRecord* li = OnlineBuddy("李明", "AABBCCDDEE01");
    RecordingChat* chat = ChatWith(wang);
    panel->QueuePendingWindow(chat, 0);
    CNoticePopupDlg& popup = *panel->NoticePopup();
    panel->AddNotice(NoticeAbout("王芳的第一条", BuddyNoticeLink(*wang)));
    panel->AddNotice(NoticeAbout("李明上线", BuddyNoticeLink(*li)));
    // The user looks at the older notice; the next message's notice is what the popup shows then.
    popup.OnLButtonDown(popup.m_rcNext.center());
    ASSERT_EQ(popup.Notices().Shown()->text, "王芳的第一条");
    panel->AddNotice(NoticeAbout("王芳的第二条", BuddyNoticeLink(*wang)));
    ASSERT_EQ(popup.Notices().Shown()->text, "王芳的第二条");

    ClickAction(popup);
    ASSERT_TRUE(PumpUntil([&] { return chat->isVisible(); }));
    EXPECT_TRUE(panel->m_pendingWindows.empty());
    // Both of her notices are read with her chat; the other buddy's stays.
    ASSERT_EQ(popup.Notices().Count(), 1);
    EXPECT_EQ(popup.Notices().Shown()->text, "李明上线");
}

TEST_F(NoticesOnScreen, OpenOnANoticeWhoseBuddyLeftTheListOpensItsWaitingChatOrSaysWhy)
{
    BuddyRecord* zhao = OnlineBuddy("赵强", "AABBCCDDEE03");
    RecordingChat* chat = ChatWith(zhao);
    panel->QueuePendingWindow(chat, 0);
    CNoticePopupDlg& popup = *panel->NoticePopup();
    panel->AddNotice(NoticeAbout("赵强的消息", BuddyNoticeLink(*zhao)));
    panel->engine.Hosts().Remove(zhao);  // gone offline since

    ClickAction(popup);
    ASSERT_TRUE(PumpUntil([&] { return chat->isVisible(); }));
    EXPECT_TRUE(panel->m_pendingWindows.empty());
    EXPECT_EQ(popup.Notices().Count(), 0);

    // Nothing waits under this one's link: the notice goes, and another says why nothing opened.
    panel->AddNotice(NoticeAbout("旧消息", "#IP:" + std::to_string(static_cast<long>(inet_addr("198.18.0.99")))));
    ClickAction(popup);
    ASSERT_TRUE(PumpUntil([&] { return popup.Notices().Count() == 1 && popup.Notices().Shown()->text != "旧消息"; },
                          std::chrono::seconds(3)));
    EXPECT_EQ(popup.Notices().Shown()->title, "无法打开");
}

namespace {

constexpr DWORD kRoomId = 0x00c0ffee, kOtherRoomId = 0x00beef01;

// Two rooms the user holds, listed in the room list of the main window.
class RoomNoticesOnScreen : public NoticesOnScreen {
protected:
    RoomNoticesOnScreen()
    {
        HoldRoom(kRoomId, "研发群");
        HoldRoom(kOtherRoomId, "市场群");
    }
    ~RoomNoticesOnScreen() override { app.GroupRegistry().DeleteAll(); }

    CGroupPanelDlg& RoomList() { return *dynamic_cast<CGroupPanelDlg*>(window->FolderBar().GetFolderChild(1)); }
    void HoldRoom(DWORD id, const char* name)
    {
        GroupRecord room;
        room.id = id;
        std::strcpy(room.name, name);
        app.Groups()->m_records.push_back(room);
        app.Groups()->m_idMap[id] = GroupIdText(id);
        RoomList().InsertGroupItem(name, id);
    }
    // The room's row double-clicked in the room list, with the main window up and the list shown.
    void OpenFromTheRoomList(DWORD id)
    {
        window->show();
        ASSERT_TRUE(PumpUntil(
            [&] { return window->windowHandle() != nullptr && window->windowHandle()->isExposed(); }));
        // Placed where the main window keeps itself once shown (the window manager may move it too).
        QRect placed;
        ASSERT_TRUE(PumpUntil([&] {
            const bool settled = window->geometry() == placed;
            placed = window->geometry();
            PumpFor(std::chrono::milliseconds(300));
            return settled;
        }));
        window->FolderBar().SetSelFolder(1);
        ASSERT_TRUE(PumpUntil([&] { return RoomList().isVisible(); }));
        PumpFor(std::chrono::milliseconds(400));  // the folder slides in
        CGroupTreeCtrl& tree = RoomList().m_tree;
        MoveTo(tree.viewport()->mapToGlobal(tree.visualItemRect(tree.FindGroupItem(id)).center()));
        Xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    }
    CGroupChatDlg* RoomWindow(DWORD id) { return app.GroupRegistry().Find(id); }
};

}  // namespace

TEST_F(RoomNoticesOnScreen, SeeingARoomTakesItsNoticesAwayHoweverItIsOpened)
{
    CNoticePopupDlg& popup = *panel->NoticePopup();
    panel->AddNotice(NoticeAbout("研发群的第一条", GroupNoticeLink(kRoomId)));
    panel->AddNotice(NoticeAbout("市场群的消息", GroupNoticeLink(kOtherRoomId)));
    panel->AddNotice(NoticeAbout("研发群的第二条", GroupNoticeLink(kRoomId)));

    // "打开" shows the room, and both of its notices are read with it; the other room's stays.
    ClickAction(popup);
    ASSERT_TRUE(PumpUntil([&] { return RoomWindow(kRoomId) != nullptr && RoomWindow(kRoomId)->isVisible(); },
                          std::chrono::seconds(3)));
    ASSERT_TRUE(PumpUntil([&] { return popup.Notices().Count() == 1; }));
    EXPECT_EQ(popup.Notices().Shown()->text, "市场群的消息");

    // The other room waits hidden in the unread queue; opened from the room list, it leaves the queue
    // and its notice goes.
    CGroupChatDlg* other = app.GroupRegistry().Open(*app.Groups()->Find(kOtherRoomId), GroupShowMode::kHidden);
    panel->QueuePendingWindow(other, static_cast<int>(PendingKind::kGroup));
    OpenFromTheRoomList(kOtherRoomId);
    ASSERT_TRUE(PumpUntil([&] { return other->isVisible(); }));
    EXPECT_TRUE(panel->m_pendingWindows.empty());
    EXPECT_EQ(popup.Notices().Count(), 0);
}

TEST_F(RoomNoticesOnScreen, OpenOnANoticeOfALeftRoomShowsItsWindowStillOpenOrSaysWhy)
{
    CNoticePopupDlg& popup = *panel->NoticePopup();
    // The room's window waits hidden with a message when the user leaves the room.
    CGroupChatDlg* waiting = app.GroupRegistry().Open(*app.Groups()->Find(kRoomId), GroupShowMode::kHidden);
    panel->QueuePendingWindow(waiting, static_cast<int>(PendingKind::kGroup));
    panel->AddNotice(NoticeAbout("研发群的消息", GroupNoticeLink(kRoomId)));
    app.GroupCommands()->LeaveGroup(kRoomId, "离开了此群.");
    ASSERT_FALSE(app.Groups()->Holds(kRoomId));

    ClickAction(popup);
    ASSERT_TRUE(PumpUntil([&] { return waiting->isVisible(); }));
    EXPECT_TRUE(panel->m_pendingWindows.empty());
    EXPECT_EQ(popup.Notices().Count(), 0);

    // With its window closed too, nothing is left to open: the notice goes, and another says why.
    waiting->OnCloseButton();
    panel->AddNotice(NoticeAbout("研发群的旧消息", GroupNoticeLink(kRoomId)));
    ClickAction(popup);
    ASSERT_TRUE(PumpUntil(
        [&] { return popup.Notices().Count() == 1 && popup.Notices().Shown()->text != "研发群的旧消息"; },
        std::chrono::seconds(3)));
    EXPECT_EQ(popup.Notices().Shown()->title, "无法打开");
    EXPECT_EQ(RoomWindow(kRoomId), nullptr);
}
