// Buddies entering and leaving the buddy panel's list and tree.
#include "app/head_image_lists.h"
#include "app/messenger_app.h"
#include "chat/chat_dlg.h"
#include "common/bitmap_files.h"
#include "common/buddy_groups.h"
#include "common/settings.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_online_notice.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_record_maker.h"
#include "media/head_photos.h"
#include "net/buddy_order.h"
#include "net/list_update_count.h"
#include "net/msg_engine.h"
#include "net/packet.h"
#include "support/panel_in_shell.h"
#include "support/panel_over_test_engine.h"
#include "support/recording_msg_manager.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// A copy of what a request held, readable after the call has returned. AddNotice fills the members
// by position, so their order matters.
struct Notice {
    std::string title, text, link;
    int icon, lifetime;
};

// Keeps the notices in order of arrival instead of showing them, so tests can count and read them.
class NoticePanel : public PanelInShell {
public:
    using PanelInShell::PanelInShell;
    void AddNotice(const NoticeRequest& notice) override
    {
        notices.push_back({notice.title, notice.text, notice.link, notice.icon, notice.lifetime});
    }
    std::vector<Notice> notices;
};

// A panel with its own engine, settings and a manager that records what would be sent. Each test
// starts with four empty groups, an empty host list and the view live, so buddies that enter are
// shown, asked and announced at once.
class BuddyViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildHeadImageLists(app.HeadImages().Large(), app.HeadImages().Small());
        settings.ResetToDefaults();
        RebuildBuddyGroups(settings, nullptr, 0, {});  // 我的好友, 自己, 黑名单
        AppendBuddyGroup(settings, MakeBuddyGroupRecord("同事"));
        settings.MyFriendsAutoGroup = 0;
        settings.NoTice = 1;
        settings.InfoDelayTime[1] = 7;
        panel.engine.SetSettings(&settings);
        // The window first: with a network manager its creation would announce the user.
        panel.CreateWindowHandle();
        panel.engine.SetManager(&manager);
        panel.engine.Hosts().EnableIndex(kNameIndex);
        panel.engine.Hosts().EnableIndex(kAddressIndex);
        panel.CreateViews();
        // The engine's state once the view is live and arrivals are announced.
        panel.engine.SetIdentityPassDone(1);
        panel.m_bViewFilled = 1;
        panel.engine.SetPresenceNoticesOn(1);
    }

    void TearDown() override
    {
        // The host list holds bare pointers into records, and records, declared last, is destroyed
        // before the panel. Emptying the list here keeps the panel from ending with pointers to
        // freed buddies.
        while (panel.engine.Hosts().GetCount() > 0)
            panel.engine.Hosts().Remove(panel.engine.Hosts().GetAt(0));
    }

    BuddyRecord* Make(BuddySpec spec)
    {
        if (spec.user.empty()) spec.user = spec.name;
        if (spec.host.empty()) spec.host = "PC-" + spec.name;
        if (spec.ip.empty()) spec.ip = "198.18.1." + std::to_string(records.size() + 10);
        records.push_back(std::make_unique<BuddyRecord>(MakeBuddy(spec)));
        return records.back().get();
    }

    // A buddy arriving as the engine hands it over.
    BuddyRecord* Enter(BuddySpec spec)
    {
        BuddyRecord* buddy = Make(std::move(spec));
        panel.engine.Hosts().Add(buddy);
        panel.AddBuddyToView(buddy, TRUE, TRUE, TRUE);
        return buddy;
    }

    // The buddy rows as "name image group", the headers as they read.
    Rows Shown()
    {
        Rows rows;
        // Fields are separated by tabs. A header needs only field 1; from a buddy's row fields 2,
        // 3 and 4 are kept, so Amy with image 1 in 同事(2) reads "Amy 1 同事(2)".
        for (const std::string& row : panel.DescribeBuddyView()) {
            std::vector<std::string> fields;
            std::size_t start = 0;
            for (std::size_t tab; (tab = row.find('\t', start)) != std::string::npos; start = tab + 1)
                fields.push_back(row.substr(start, tab - start));
            fields.push_back(row.substr(start));
            rows.push_back(fields[0] == "group" ? fields[1] : fields[2] + " " + fields[3] + " " + fields[4]);
        }
        return rows;
    }

    // Turns the recorded datagrams back into packets through the manager's own parser and returns
    // their command numbers in sending order. Datagrams that do not parse are left out. The record
    // is emptied, so each call reports what was sent since the call before.
    std::vector<DWORD> SentCommands()
    {
        std::vector<DWORD> commands;
        for (const SentDatagram& datagram : manager.sent) {
            auto buffer = std::make_unique<RecvBuffer>();
            FillReceiveBuffer(datagram.bytes, manager.m_localAddress, manager.m_port, buffer.get());
            MsgPacket packet;
            // In IPMSG the low 8 bits are the command and the upper 24 hold option flags.
            if (manager.ParsePacket(buffer.get(), &packet)) commands.push_back(packet.command & 0xFF);
        }
        manager.sent.clear();
        return commands;
    }

    // Order matters: members are destroyed from the last to the first, so the panel goes before
    // the app, settings and manager it refers to.
    CMessengerApp app;
    CSettings settings{0, 0};
    RecordingMsgManager manager;
    NoticePanel panel{app};
    std::vector<std::unique_ptr<BuddyRecord>> records;
};

TEST_F(BuddyViewTest, BuddiesEnterTheTreeAndTheListAtTheirSortedPlace)
{
    settings.MembersShowMode = 1;
    panel.SwitchViewStyle();
    // Turns the order round in this one group: 同事 shows Cat before Bob, while 我的好友 stays
    // ascending.
    settings.MemberGroups[FindBuddyGroup(settings, "同事")].sortSetting = kSortByName + 8;  // descending
    BuddyRecord* zed = Enter({.name = "Zed"});
    Enter({.name = "Bob", .localGroup = "同事"});
    Enter({.name = "Amy"});
    Enter({.name = "Cat", .localGroup = "同事"});
    Enter({.name = "Kim"});
    zed->extensionLevel = 0;  // only for the list's image below: a plain client shows image 0
    // Buddies' rows repeat their header with its count, so the early arrivals show the final 3 or
    // 2 as well. Zed keeps image 1 although its level has just changed, because the row took its
    // image on entering; the refill below shows 0.
    EXPECT_EQ(Shown(), (Rows{"我的好友(3)", "Amy 1 我的好友(3)", "Kim 1 我的好友(3)", "Zed 1 我的好友(3)",
                             "自己(0)", "黑名单(0)", "同事(2)", "Cat 1 同事(2)", "Bob 1 同事(2)"}));
    EXPECT_EQ(ListUpdateCount, 0);

    // The flat list has one order for all groups and ignores the group's own descending setting:
    // Bob now stands before Cat. Its rows name the group without a count.
    settings.MembersShowMode = 0;
    panel.m_nListSortKey = kSortByName;
    panel.SwitchViewStyle();
    EXPECT_EQ(Shown(),
              (Rows{"Amy 1 我的好友", "Bob 1 同事", "Cat 1 同事", "Kim 1 我的好友", "Zed 0 我的好友"}));
    Enter({.name = "Dan"});
    Enter({.name = "Ada"});
    EXPECT_EQ(Shown(), (Rows{"Ada 1 我的好友", "Amy 1 我的好友", "Bob 1 同事", "Cat 1 同事", "Dan 1 我的好友",
                             "Kim 1 我的好友", "Zed 0 我的好友"}));
    EXPECT_EQ(panel.m_bViewFilled, 1);
    EXPECT_EQ(ListUpdateCount, 0);
}

TEST_F(BuddyViewTest, AutomaticGroupsTakeBuddiesOfMyFriendsByTheirPeersGroup)
{
    settings.MyFriendsAutoGroup = 1;
    panel.SwitchViewStyle();
    Enter({.name = "Bob", .peerGroup = "研发部"});
    Enter({.name = "Amy", .peerGroup = "研发部"});
    Enter({.name = "Cat"});
    const Rows shown = Shown();
    // Compared as a run of neighbouring rows, so the test does not depend on where the automatic
    // group stands among the headers. Amy entered second and still comes first.
    const Rows expected{"Amy 1 研发部(2)", "Bob 1 研发部(2)"};
    const auto at = std::search(shown.begin(), shown.end(), expected.begin(), expected.end());
    EXPECT_NE(at, shown.end()) << testing::PrintToString(shown);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Cat 1 对方未分组好友(1)"), shown.end())
        << testing::PrintToString(shown);
}

TEST_F(BuddyViewTest, HeadImageAndPictureRequests)
{
    // One buddy as it announces itself, the image its row must show, the two icon fields
    // afterwards and the commands that must go out. The text in what is also the buddy's name.
    struct Case {
        const char* what;
        LONG extensionLevel, headIcon, headPhoto, picture;
        int image;
        LONG headIconAfter, stockAfter;
        std::vector<DWORD> requests;
    };
    // For an extended client the row's image is the head icon plus one: 5 gives 6. Icons 200 and
    // -3 are out of range and become 0, image 1. A client of level 0 shows image 0 and is asked
    // nothing. The announced icon is not recorded when a head photo is announced but not kept
    // here: 7 leaves 0 there.
    const Case cases[] = {
        {"plain IPMSG client", 0, 5, 0, 0, 0, 5, 0, {}},
        {"stock head image", 4, 5, 0, 0, 6, 5, 5, {0x77}},
        {"head image out of range", 4, 200, 0, 0, 1, 0, 0, {0x77}},
        {"negative head image", 4, -3, 0, 0, 1, 0, 0, {0x77}},
        {"announced head photo not kept here", 4, 7, 1234, 0, 8, 7, 0, {0x77, 0x7b}},
        {"announced picture not kept here", 4, 9, 0, 99, 10, 9, 9, {0x77, 0x7d}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuddyRecord* buddy = Make({.name = c.what});
        buddy->extensionLevel = c.extensionLevel;
        buddy->headIcon = c.headIcon;
        buddy->announcedHeadIcon = 0;
        buddy->headPictureLength = c.headPhoto;
        buddy->personalPictureLength = c.picture;
        panel.engine.Hosts().Add(buddy);
        manager.sent.clear();
        panel.AddBuddyToView(buddy, TRUE, TRUE, TRUE);
        EXPECT_EQ(SentCommands(), c.requests);
        EXPECT_EQ(buddy->headIcon, c.headIconAfter);
        EXPECT_EQ(buddy->announcedHeadIcon, c.stockAfter);
        const Rows shown = Shown();
        // Ends before the count, which grows by one with each case as the earlier buddies stay.
        const std::string row = std::string(c.what) + " " + std::to_string(c.image) + " 我的好友(";
        EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                               [&](const std::string& s) { return s.rfind(row, 0) == 0; }),
                  shown.end());
        // A refill shows the buddy again without asking it anything.
        panel.SwitchViewStyle();
        EXPECT_TRUE(SentCommands().empty());
    }
}

TEST_F(BuddyViewTest, KeptHeadPhotosAreShownAndNotAskedForAgain)
{
    const std::string folder = FreshTestFolder();
    std::snprintf(settings.SYSWORKDIR_STR, sizeof settings.SYSWORKDIR_STR, "%s", folder.c_str());
    app.SetSettings(&settings);
    QImage white(40, 40, QImage::Format_RGB32);
    white.fill(Qt::white);
    QImage red = white;
    red.fill(Qt::red);
    const std::vector<BYTE> photo = EncodeBmpFile(red, 24), picture = EncodeBmpFile(white, 24);
    // Kind 1 is the head photo and kind 2 the personal picture. The last number is compared with
    // the count a buddy announces, to tell whether the picture has to be asked for again.
    ASSERT_TRUE(StoreHeadPhoto(folder, photo.data(), photo.size(), 1, "00E04C000001", 4321));
    ASSERT_TRUE(StoreHeadPhoto(folder, picture.data(), picture.size(), 2, "00E04C000001", 99));

    // The application's lists take the photo once, at the first number after the built-in images.
    DWORD id = 0;
    // Numbers count from 0, so the first free one equals the number of built-in images. The second
    // call returns the same number, and the list grows by one image only.
    EXPECT_EQ(app.LoadHeadPhoto("00E04C000001", &id), kBuiltInHeadIcons);
    EXPECT_EQ(id, 4321u);
    EXPECT_EQ(app.LoadHeadPhoto("00E04C000001", &id), kBuiltInHeadIcons);
    EXPECT_EQ(app.HeadImages().Large().size(), kBuiltInHeadIcons + 1);
    EXPECT_EQ(app.HeadImages().Small()[kBuiltInHeadIcons].size(), QSize(16, 16));
    EXPECT_EQ(app.HeadImages().Large()[kBuiltInHeadIcons].toImage().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(app.HeadImages().Count(), kBuiltInHeadIcons + 1);
    EXPECT_EQ(app.LoadHeadPhoto("00E04C000002", &id), 0);
    std::string path;
    EXPECT_EQ(app.FindHeadPicture("00E04C000001", &path), 99u);
    // The file name is a 1, the twelve characters of the identity and the count in eight
    // hexadecimal digits: 99 is 00000063.
    EXPECT_EQ(path, HeadPhotoFolder(folder) + "/100E04C00000100000063.bmp");

    // A buddy announcing what is kept here shows the photo and is asked only for its personal text;
    // one announcing other counts is asked for both pictures.
    for (const auto& [photoCount, pictureCount, requests] :
         {std::tuple{4321, 99, std::vector<DWORD>{0x77}}, std::tuple{5000, 100, std::vector<DWORD>{0x77, 0x7b, 0x7d}}}) {
        BuddyRecord* buddy = Make({.name = "Photo" + std::to_string(photoCount)});
        // Both buddies carry the identity of the kept photo, so the announced counts make the
        // difference: 4321 and 99 match the files, 5000 and 100 do not.
        std::strcpy(buddy->identity, "00E04C000001");
        buddy->headIcon = 6;
        buddy->headPictureLength = photoCount;
        buddy->personalPictureLength = pictureCount;
        panel.engine.Hosts().Add(buddy);
        manager.sent.clear();
        panel.AddBuddyToView(buddy, TRUE, TRUE, TRUE);
        EXPECT_EQ(SentCommands(), requests);
        // A row shows image headIcon + 1, so the photo at number kBuiltInHeadIcons needs one less
        // here. The buddy with other counts gets the kept photo too, while the new one is asked
        // for. The icon it announced, 6, is kept apart.
        EXPECT_EQ(buddy->headIcon, kBuiltInHeadIcons - 1);
        EXPECT_EQ(buddy->announcedHeadIcon, 6);
    }

    // When every buddy went, the lists are cut back to the built-in images.
    panel.engine.Port().DropBuddyHeadIcons();
    EXPECT_EQ(app.HeadImages().Large().size(), kBuiltInHeadIcons);
    EXPECT_EQ(app.HeadImages().Count(), kBuiltInHeadIcons);
}

TEST_F(BuddyViewTest, AnArrivedHeadPhotoShowsEvenWhenTheRecordedCountWasCleared)
{
    const std::string folder = FreshTestFolder();
    std::snprintf(settings.SYSWORKDIR_STR, sizeof settings.SYSWORKDIR_STR, "%s", folder.c_str());
    app.SetSettings(&settings);
    BuddyRecord* buddy = Enter({.name = "Amy"});
    std::strcpy(buddy->identity, "00E04C000003");
    buddy->headIcon = 4;
    // No count on the record, while the file below is stored under 5000. ShowBuddyHeadPhoto has to
    // find the photo by the identity and write its count back.
    buddy->headPictureLength = 0;
    QImage blue(32, 32, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const std::vector<BYTE> photo = EncodeBmpFile(blue, 24);
    ASSERT_TRUE(StoreHeadPhoto(folder, photo.data(), photo.size(), 1, "00E04C000003", 5000));
    panel.ShowBuddyHeadPhoto(buddy);
    EXPECT_EQ(buddy->headPictureLength, 5000);
    EXPECT_EQ(buddy->headIcon, kBuiltInHeadIcons - 1);
    EXPECT_EQ(buddy->announcedHeadIcon, 4);
    const Rows shown = Shown();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Amy " + std::to_string(kBuiltInHeadIcons) + " 我的好友(1)"),
              shown.end())
        << testing::PrintToString(shown);
}

TEST_F(BuddyViewTest, AHeadIconChangeRedrawsTheOneRow)
{
    for (const int style : {1, 0}) {
        SCOPED_TRACE(style);
        settings.MembersShowMode = style;
        panel.SwitchViewStyle();
        BuddyRecord* amy = Enter({.name = "Amy", .localGroup = "同事"});
        amy->headIcon = 12;
        panel.ShowBuddyHeadIcon(amy);
        const Rows shown = Shown();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), style == 1 ? "Amy 13 同事(1)" : "Amy 13 同事"), 1)
            << testing::PrintToString(shown);
        panel.engine.RemoveBuddyFromViews(amy, FALSE);
        panel.engine.Hosts().Remove(amy);
    }
}

TEST(OnlineNoticeRule, AllConditionsMustHold)
{
    CSettings settings(0, 0);
    settings.ResetToDefaults();
    RebuildBuddyGroups(settings, nullptr, 0, {});
    BuddyGroupRecord quiet = MakeBuddyGroupRecord("安静组");
    // With ownOnlineNotice set, the group's onlineNotice decides in place of settings.NoTice: this
    // group stays quiet with notices on, the next one announces with them off.
    quiet.ownOnlineNotice = 1;
    quiet.onlineNotice = 0;
    AppendBuddyGroup(settings, quiet);
    BuddyGroupRecord loud = MakeBuddyGroupRecord("提醒组");
    loud.ownOnlineNotice = 1;
    loud.onlineNotice = 1;
    AppendBuddyGroup(settings, loud);
    const DWORD own = inet_addr("198.18.0.1");

    struct Case {
        const char* what;
        int noTice;
        const char* group;
        DWORD address, status;
        OnlineNoticeContext context;
        BOOL wanted;
    };
    // In order: the caller wants an announcement, the user's own address, the view is filled, the
    // engine lets notices through.
    const OnlineNoticeContext live{TRUE, own, 1, 1};
    const DWORD other = inet_addr("198.18.0.2");
    // Each refused case differs from the first in one value only, so the refusal can be put down
    // to that value.
    const Case cases[] = {
        {"a buddy arrives", 1, "我的好友", other, 0, live, TRUE},
        {"the user's own record", 1, "我的好友", own, 0, live, FALSE},
        {"not announced by the caller", 1, "我的好友", other, 0, {FALSE, own, 1, 1}, FALSE},
        {"during a refill", 1, "我的好友", other, 0, {TRUE, own, 0, 1}, FALSE},
        {"the engine holds notices back", 1, "我的好友", other, 0, {TRUE, own, 1, 0}, FALSE},
        {"the peer asks not to be announced", 1, "我的好友", other, 0x1, live, FALSE},
        {"other status bits do not matter", 1, "我的好友", other, 0x2, live, TRUE},
        {"notices switched off", 0, "我的好友", other, 0, live, FALSE},
        {"the group silences them", 1, "安静组", other, 0, live, FALSE},
        {"the group wants them though switched off", 0, "提醒组", other, 0, live, TRUE},
    };
    for (const Case& c : cases) {
        settings.NoTice = c.noTice;
        BuddyRecord buddy = MakeBuddy({.name = "Amy", .localGroup = c.group});
        buddy.address = c.address;
        buddy.status = c.status;
        EXPECT_EQ(OnlineNoticeWanted(settings, buddy, c.context), c.wanted) << c.what;
    }
}

TEST_F(BuddyViewTest, OnlineNoticeNamesTheAnnouncedGroupUnderMyFriends)
{
    panel.SwitchViewStyle();
    BuddyRecord* amy =
        Enter({.name = "Amy", .host = "AMYPC", .user = "amy", .ip = "198.18.3.4", .peerGroup = "研发部"});
    std::strcpy(amy->identity, "");
    BuddyRecord* bob = Make({.name = "Bob", .ip = "198.18.3.5", .peerGroup = "研发部", .localGroup = "同事"});
    // Set before the buddy enters, because the notice is made during AddBuddyToView: the identity
    // gives Bob's link and level 0 his icon 0. That is why Bob comes from Make and not from Enter.
    std::strcpy(bob->identity, "00AABBCCDDEE");
    bob->extensionLevel = 0;
    panel.engine.Hosts().Add(bob);
    panel.AddBuddyToView(bob, TRUE, TRUE, TRUE);
    panel.AddBuddyToView(bob, FALSE, TRUE, TRUE);  // a repeated announcement is not announced again

    ASSERT_EQ(panel.notices.size(), 2u);
    EXPECT_EQ(panel.notices[0].title, kOnlineNoticeTitle);
    EXPECT_EQ(panel.notices[0].text,
              "用户名:Amy\r\n主机:AMYPC\r\n登录名:amy\r\nIP:198.18.3.4\r\n组名:研发部");
    EXPECT_EQ(panel.notices[0].link,
              "#IP:" + std::to_string(static_cast<std::int32_t>(inet_addr("198.18.3.4"))));
    EXPECT_EQ(panel.notices[0].icon, 1);
    EXPECT_EQ(panel.notices[0].lifetime, 7);
    // Bob's peer group is 研发部 as well, but he sits in another of the user's own groups, and then
    // that group is named.
    EXPECT_NE(panel.notices[1].text.find("组名:同事"), std::string::npos);
    EXPECT_EQ(panel.notices[1].link, "#MAC:00AABBCCDDEE");
    EXPECT_EQ(panel.notices[1].icon, 0);
}

TEST_F(BuddyViewTest, ABuddyArrivingBeforeTheViewIsLiveWaitsForTheRebuild)
{
    panel.engine.SetIdentityPassDone(0);
    panel.SwitchViewStyle();
    Enter({.name = "Amy"});
    EXPECT_EQ(Shown()[0], "我的好友(0)");
    EXPECT_EQ(SentCommands(), (std::vector<DWORD>{0x77}));
    EXPECT_TRUE(panel.notices.empty());

    panel.engine.SetIdentityPassDone(1);
    // This refill puts in the row that was held back. It neither announces Amy nor asks her again,
    // since a refill is not an arrival.
    panel.SwitchViewStyle();
    EXPECT_EQ(Shown()[1], "Amy 1 我的好友(1)");
    EXPECT_TRUE(panel.notices.empty());
    EXPECT_TRUE(SentCommands().empty());
}

TEST_F(BuddyViewTest, ADepartureTakesTheRowOutAndLowersTheCount)
{
    for (const int style : {1, 0}) {
        SCOPED_TRACE(style);
        settings.MembersShowMode = style;
        panel.SwitchViewStyle();
        BuddyRecord* amy = Enter({.name = "Amy", .localGroup = "同事"});
        BuddyRecord* bob = Enter({.name = "Bob", .localGroup = "同事"});
        panel.engine.RemoveBuddyFromViews(amy, TRUE);
        panel.engine.Hosts().Remove(amy);
        const Rows shown = Shown();
        if (style == 1) {
            EXPECT_EQ(shown, (Rows{"我的好友(0)", "自己(0)", "黑名单(0)", "同事(1)", "Bob 1 同事(1)"}));
        } else {
            EXPECT_EQ(shown, (Rows{"Bob 1 同事"}));
        }
        panel.engine.RemoveBuddyFromViews(bob, FALSE);
        panel.engine.Hosts().Remove(bob);
        // The tree keeps its four headers with no buddy left; the list has no headers and is
        // empty.
        EXPECT_EQ(Shown().size(), style == 1 ? 4u : 0u);
    }
}

}  // namespace

TEST_F(BuddyViewTest, ADoubleClickOnTheListOpensTheChatWithTheFirstSelectedBuddy)
{
    settings.MembersShowMode = 0;
    panel.SwitchViewStyle();
    Enter({.name = "Amy"});
    BuddyRecord* bob = Enter({.name = "Bob"});
    Enter({.name = "Cat"});
    const auto doubleClick = [this] {
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel.m_list->viewport(), &event);
    };
    panel.m_list->clearSelection();
    doubleClick();
    EXPECT_TRUE(app.ChatWindows()->IsEmpty());

    int bobRow = 0;
    while (bobRow < panel.m_list->GetItemCount() &&
           panel.m_list->GetItemData(bobRow) != reinterpret_cast<quintptr>(bob))
        ++bobRow;
    ASSERT_LT(bobRow + 1, panel.m_list->GetItemCount());
    // Bob's chat waits unread in a hidden window; opening it takes it out of the queue.
    CChatDlg* waiting = app.OpenChatWindow(bob, ChatShowMode::kFindOrCreateHidden, ChatCreateMode::kHidden);
    ASSERT_NE(waiting, nullptr);
    panel.QueuePendingWindow(waiting, 0);
    ASSERT_EQ(panel.m_pendingWindows.size(), 1u);
    // Two rows selected: the upper one counts.
    panel.m_list->selectRow(bobRow + 1);
    panel.m_list->selectionModel()->select(panel.m_list->model()->index(bobRow, 0),
                                           QItemSelectionModel::Select);
    doubleClick();
    ASSERT_FALSE(app.ChatWindows()->IsEmpty());
    auto* chat = static_cast<CChatDlg*>(app.ChatWindows()->GetTail());
    EXPECT_EQ(app.ChatWindows()->GetPrev(chat), nullptr);
    ASSERT_EQ(chat->m_peers.size(), 1u);
    EXPECT_EQ(chat->m_peers.front(), bob);
    EXPECT_EQ(chat, waiting);
    EXPECT_EQ(chat->m_pBuddyList, &panel.engine.Hosts());  // the engine is attached
    EXPECT_TRUE(panel.m_pendingWindows.empty());
    EXPECT_TRUE(chat->isVisible());
    // The chat keeps pointers to the buddy records and the host list, so it has to go before the
    // fixture takes those down.
    app.ChatRegistry().DeleteAll();
}

TEST_F(BuddyViewTest, FilesDroppedOnABuddysRowAreQueuedOnceInItsChat)
{
    settings.MembersShowMode = 0;
    panel.SwitchViewStyle();
    BuddyRecord* amy = Enter({.name = "Amy"});
    const std::string folder = FreshTestFolder();
    // The temporary stream closes at the end of the statement, so the 3 bytes are on disk before
    // the drop.
    std::ofstream(folder + "/notes.txt") << "abc";
    const QString path = QString::fromStdString(folder + "/notes.txt");
    ASSERT_TRUE(panel.m_list->acceptDrops());
    const auto drop = [&] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)});
        const QPoint at = panel.m_list->visualRect(panel.m_list->model()->index(0, 0)).center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel.m_list->viewport(), &enter);
        QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel.m_list->viewport(), &event);
    };
    // Two drops with the path twice in each name it four times and must leave one entry.
    drop();
    drop();  // already queued: not again
    ASSERT_FALSE(app.ChatWindows()->IsEmpty());
    auto* chat = static_cast<CChatDlg*>(app.ChatWindows()->GetTail());
    EXPECT_EQ(chat->m_peers.front(), amy);
    ASSERT_EQ(chat->m_sendFiles.size(), 1u);
    EXPECT_EQ(chat->m_sendFiles[0].path, folder + "/notes.txt");
    EXPECT_EQ(chat->m_sendFiles[0].size, 3u);
    app.ChatRegistry().DeleteAll();
}
