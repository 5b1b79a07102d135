// The main window's start-up timers (which the settings arm, the version check on the LAN), the
// upgrade notices and the window's opacity.
#include "main_dlg_timers_fixture.h"
#include "mainwnd/buddy_record_maker.h"
#include "controls/gradient_button.h"
#include "mainwnd/lan_version_search.h"
#include "mainwnd/update_notice_dlg.h"
#include "mainwnd/upgrade_check.h"
#include "net/message_commands.h"
#include "desktop/window_opacity.h"

#include <set>

TEST_F(MainDlgTimersTest, SettingsArmTheirTimers)
{
    struct Case {
        int autoCheckVersion, chatShowWeb, autoChangeStatus;
    };
    // All off, each setting alone, then all on: a timer armed by the wrong setting would show up
    // in one of the single cases.
    for (const Case c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{0, 1, 0}, Case{0, 0, 1}, Case{1, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.autoCheckVersion << c.chatShowWeb << c.autoChangeStatus);
        settings.AutoCheckVersion = c.autoCheckVersion;
        settings.ChatShowWeb = c.chatShowWeb;
        settings.AutoChangeStatus = c.autoChangeStatus;
        // Timers are armed during initialisation, so each case needs a window of its own, built
        // after the settings are changed; the fixture's window is not opened here. The panel gets
        // its settings before the window takes ownership of it.
        auto made = std::make_unique<NoticeRecordingPanel>();
        made->engine.SetSettings(&settings);
        HandOverRecordingMainDlg fresh(std::move(made));
        ASSERT_TRUE(fresh.OnInitDialog());
        // KillTimer succeeds only on a running timer.
        EXPECT_EQ(fresh.KillTimer(kVersionCheckTimer), c.autoCheckVersion);
        EXPECT_EQ(fresh.KillTimer(kWebNoticeTimer), c.chatShowWeb);
        EXPECT_EQ(fresh.KillTimer(kIdleCheckTimer), c.autoChangeStatus);
    }
}

TEST_F(MainDlgTimersTest, WebNoticeTimerFiresOnceAndHandsOver)
{
    settings.ChatShowWeb = 1;
    OpenWindow();
    // The handler stops the timer itself, which is why KillTimer fails afterwards. The count comes
    // from the fixture's override, which records the hand-over in place of carrying it out.
    window->SendMessage(WM_TIMER, kWebNoticeTimer);
    EXPECT_EQ(window->webNotices, 1);
    EXPECT_FALSE(window->KillTimer(kWebNoticeTimer));
}

TEST_F(MainDlgTimersTest, VersionCheckNamesANewerLanBuddyOrHandsOverToTheUpgradeCheck)
{
    struct Case {
        std::vector<LONG> levels;
        std::set<std::string> named;  // hosts that may be named; none: the upgrade check runs
    };
    // Level 4 is not yet newer, so {0, 3, 4} names nobody. In {6, 5, 6, 4} just the two hosts
    // sharing the highest level may be named; PC1 with 5 is passed over although 5 alone suffices
    // in the case before.
    const std::vector<Case> cases = {
        {{}, {}},
        {{0, 3, 4}, {}},
        {{4, 5, 2}, {"PC1"}},
        {{6, 5, 6, 4}, {"PC0", "PC2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.levels.size() << " buddies");
        CBuddyList hosts;
        hosts.EnableIndex(kNameIndex);
        std::vector<BuddyRecord> records;
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            records.push_back(MakeBuddy({.name = "U" + std::to_string(i),
                                         .host = "PC" + std::to_string(i),
                                         .ip = "198.18.0." + std::to_string(10 + i)}));
            records.back().extensionLevel = c.levels[i];
        }
        // The host list keeps pointers to the records, so they are added once the vector has
        // stopped growing; a push_back after that could move them.
        for (BuddyRecord& record : records)
            hosts.Add(&record);
        std::set<std::string> seen;
        // The pick chooses among equally new hosts, so several values are needed to see each of
        // them. The predicate accepts every host here, which leaves the user's marks out of this
        // test.
        for (int pick = 0; pick < 8; ++pick)
            if (const BuddyRecord* newer = FindNewerLanVersion(hosts, pick, [](const BuddyRecord&) { return true; }))
                seen.insert(newer->hostName);
        EXPECT_EQ(seen, c.named);
        // The records are declared after the list and so destroyed before it; taking them out
        // first keeps the list from holding pointers to dead records.
        for (BuddyRecord& record : records)
            hosts.Remove(&record);
    }
}

TEST_F(MainDlgTimersTest, VersionCheckTimerFiresOnceWithTheNoticeText)
{
    settings.AutoCheckVersion = 1;
    buddies.reserve(3);
    // Any host may announce a higher level: only one the user marked is offered as a newer version.
    buddies.push_back(MakeBuddy({.name = "王五", .host = "CLAIMS", .ip = "198.18.0.5"}));
    buddies.back().extensionLevel = 9;
    buddies.push_back(MakeBuddy({.name = "张三", .host = "OLD", .ip = "198.18.0.7"}));
    buddies.push_back(MakeBuddy({.name = "李四", .host = "NEW", .ip = "198.18.0.9"}));
    buddies.back().extensionLevel = 5;
    std::strcpy(buddies.back().peerGroup, "研发部");
    const DWORD marked = buddies.back().address;
    // Matching by address lets NEW through with level 5, while CLAIMS stays out despite its higher
    // level 9.
    panel->engine.SetMarkedByUser([marked](const HostId& host) { return host.address == marked; });
    for (BuddyRecord& buddy : buddies)
        panel->engine.Hosts().Add(&buddy);
    OpenWindow();

    window->SendMessage(WM_TIMER, kVersionCheckTimer);
    EXPECT_FALSE(window->KillTimer(kVersionCheckTimer));
    // A newer version found on the LAN takes the place of the upgrade check; the two do not both
    // run.
    EXPECT_EQ(window->upgradeChecks, 0);
    CUpdateNoticeDlg* notice = window->UpdateNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->m_strNotice,
              "Tovik检测到局域网内有更高版本!该用户是:\r\n"
              "用户名:李四\r\n主机名:NEW\r\nIP地址:198.18.0.9\r\n组名:研发部");

    // Its download button asks that user for the program, on the messenger port.
    TakeAnnouncements();
    notice->m_btnDownload->click();
    ASSERT_EQ(manager.sent.size(), 1u);
    // The address is checked first because TakeAnnouncements empties the list of sent datagrams.
    EXPECT_EQ(manager.sent[0].address, buddies.back().address);
    EXPECT_EQ(TakeAnnouncements(), (std::vector<DWORD>{kCommandGetProgram}));

    // With the marked host down at level 4 nothing newer is left, so the same message now leads to
    // the upgrade check. The stopped timer does not matter, as the message is sent by hand.
    buddies.back().extensionLevel = 4;
    window->SendMessage(WM_TIMER, kVersionCheckTimer);
    EXPECT_EQ(window->upgradeChecks, 1);
    EXPECT_TRUE(panel->notices.empty());
}

TEST_F(MainDlgTimersTest, UpgradeFindingsShowTodaysMessagesLinksAndTheWebNotice)
{
    OpenWindow();
    UpgradeFindings found;
    found.todayMessages = {"2026-12-16|#*#|维护|#*#|今晚停机|#*#|http://a/|#*#|30"};
    found.links = {{7, "新闻", "http://news/"}};
    // The message carries a bare pointer to the test's own object. SendMessage returns after the
    // handler has run, so the object can be changed and sent again below.
    window->SendMessage(WM_UPGRADE_FINDINGS, reinterpret_cast<WPARAM>(&found));
    EXPECT_EQ(panel->notices, (std::vector<std::string>{"维护|今晚停机"}));
    EXPECT_EQ(window->UpdateNotice(), nullptr);  // nothing newer

    found.todayMessages.clear();
    found.newer = true;
    found.address = "http://down/tovik.deb";
    found.changes = "1、快\r\n";
    window->SendMessage(WM_UPGRADE_FINDINGS, reinterpret_cast<WPARAM>(&found));
    ASSERT_NE(window->UpdateNotice(), nullptr);
    // Mode 0 marks a notice that came from the upgrade findings and not from a LAN buddy; it
    // carries the download address and the list of changes.
    EXPECT_EQ(window->UpdateNotice()->m_nLanMode, 0);
    EXPECT_EQ(window->UpdateNotice()->m_strUpgradeUrl, "http://down/tovik.deb");
    EXPECT_EQ(window->UpdateNotice()->m_strNotice, "1、快\r\n");
}

TEST_F(MainDlgTimersTest, UpgradePopupNoticeNeedsFivePieces)
{
    OpenWindow();
    // The pieces are a leading one that is not shown, title, text, link and lifetime. The second
    // message shows that the title is trimmed, that empty text and link still count as pieces, and
    // that a sixth is ignored. The third has four pieces and produces no notice.
    window->SendMessage(WM_UPGRADE_POPUP_NOTICE,
                        reinterpret_cast<WPARAM>("x|#*#|新版本|#*#|有更新|#*#|http://a/|#*#|9"));
    window->SendMessage(WM_UPGRADE_POPUP_NOTICE,
                        reinterpret_cast<WPARAM>("x|#*#| 标题 |#*#||#*#||#*#|0|#*#|more"));
    window->SendMessage(WM_UPGRADE_POPUP_NOTICE, reinterpret_cast<WPARAM>("x|#*#|t|#*#|text|#*#|link"));
    EXPECT_EQ(panel->notices, (std::vector<std::string>{"新版本|有更新", "标题|"}));
    EXPECT_EQ(panel->linksAndLifetimes, (std::vector<std::string>{"http://a/|9", "|0"}));
}

TEST_F(MainDlgTimersTest, MainOpacityMakesTheWindowTranslucent)
{
    settings.MainOpacity = 30;
    OpenWindow();
    // The setting is a percentage of transparency: 255 - 76 = 179. The tolerance is below one
    // alpha step (1/255, about 0.0039), so a result of 178 or 180 would fail.
    EXPECT_NEAR(window->windowOpacity(), 179 / 255.0, 0.002);  // 30 * 255 / 100 truncates to 76

    struct Case {
        int alpha;
        double opacity;
    };
    // Alpha values outside 0 to 255 make the window opaque on both sides: -5 gives 1.0, not 0.0,
    // so a negative value does not hide the window.
    for (const Case c : {Case{0, 0.0}, Case{128, 128 / 255.0}, Case{300, 1.0}, Case{-5, 1.0}}) {
        SetWindowOpacity(window.get(), c.alpha);
        EXPECT_NEAR(window->windowOpacity(), c.opacity, 0.002) << c.alpha;
    }
}
