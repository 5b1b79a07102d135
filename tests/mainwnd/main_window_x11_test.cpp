// The main window as a user sees it on a real X server: the caption, the folder bar below the search
// strip with the buddy panel open and the group and schedule folders' captions at the bottom. The
// screenshot is kept beside the test program (main_window.png).
#include "common/settings.h"
#include "controls/color_math.h"
#include "controls/dialog_fields.h"
#include "controls/fo_drop_color_button.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/gfx_out_bar_ctrl.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"
#include "mainwnd/modal_answer.h"
#include "mainwnd/search_bar_dlg.h"
#include "net/msg_engine.h"
#include "platform/text_encoding.h"
#include "recording_tray_shell.h"
#include "settingsui/skin_colour_dlg.h"
#include "support/panel_over_test_engine.h"
#include "support/pump_events.h"
#include "support/window_shot.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace {

// An engine-free panel showing the default settings; the settings go before the panel.
struct PanelWithSettings {
    CSettings settings{0, 0};
    std::unique_ptr<CBuddyPanelDlg> panel = std::make_unique<PanelOverTestEngine>();
    PanelWithSettings()
    {
        settings.Load();
        EngineClass(panel->Engine()).SetSettings(&settings);
    }
};

}  // namespace

TEST(MainWindowScreenTest, ShowsTheFolderBarWithTheBuddyPanelOpen)
{
    PanelWithSettings made;
    CMainDlg window(std::move(made.panel));
    ASSERT_TRUE(window.OnInitDialog());
    EXPECT_EQ(window.windowTitle(), GbkToQString("Tovik(TK)---局域网即时通讯"));
    EXPECT_EQ(window.windowIcon().availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));

    CGfxOutBarCtrl& bar = window.FolderBar();
    // The buddies, the group rooms and the schedule; the forum only when the settings give its address.
    ASSERT_EQ(bar.GetFolderCount(), 3);
    EXPECT_EQ(bar.GetSelFolder(), 0);
    EXPECT_EQ(bar.GetFolderChild(0), window.BuddyPanel());
    EXPECT_EQ(bar.geometry(), QRect(0, 22, window.width(), window.height() - 22));

    QImage shot;
    RECT last;
    ASSERT_TRUE(bar.GetFolderRect(2, &last));
    // Bar client (x, y) is window (x + 1, y + 23); wait until the last caption is drawn.
    PumpUntil([&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
        return !shot.isNull() && shot.pixelColor(5, 23 + last.top + 2) == ToQColor(0xFAECD9);
    });
    ASSERT_FALSE(shot.isNull());
    shot.save(QStringLiteral("main_window.png"));
    EXPECT_EQ(shot.pixelColor(5, 23 + 2), ToQColor(0xFAECD9));  // the buddy folder's caption at the top
    EXPECT_EQ(shot.pixelColor(5, 23 + last.top + 2), ToQColor(0xFAECD9));
    EXPECT_TRUE(window.BuddyPanel()->isVisible());
    // The panel's view fills it above the tool strip.
    QWidget* view = window.BuddyPanel()->Engine().Settings()->MembersShowMode == 1
                        ? static_cast<QWidget*>(window.BuddyPanel()->m_tree)
                        : static_cast<QWidget*>(window.BuddyPanel()->m_list);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->geometry(),
              QRect(0, 0, window.BuddyPanel()->width(), window.BuddyPanel()->height() - 16));
    // The tool strip below the view, between its first two icons, shows the skin's top-left colour.
    const QPoint strip = window.BuddyPanel()->mapTo(&window, QPoint(22, window.BuddyPanel()->height() - 8));
    EXPECT_EQ(shot.pixelColor(strip),
              ToQColor(window.BuddyPanel()->Engine().Settings()->MainBarLeftTopColor));
    // The search bar across the top: white inside its frame.
    ASSERT_NE(window.SearchBar(), nullptr);
    EXPECT_EQ(window.SearchBar()->geometry(), QRect(0, 0, window.width(), 22));
    EXPECT_EQ(shot.pixelColor(window.SearchBar()->mapTo(&window, QPoint(window.width() / 2, 2))), QColor(Qt::white));

    // Another folder's body shows its face as well once selected: the group folder's tree.
    bar.SetSelFolder(1);
    QWidget* groupFolder = bar.GetFolderChild(1);
    ASSERT_NE(groupFolder, nullptr);
    QWidget* groups = groupFolder->findChild<QTreeWidget*>()->viewport();
    const QPoint inside = groups->mapTo(&window, QPoint(groups->width() / 2, groups->height() / 2));
    QImage groupShot;
    PumpUntil([&] {
        groupShot = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
        return !bar.IsAnimating() && groupShot.pixelColor(inside) == groups->palette().color(QPalette::Base);
    });
    EXPECT_EQ(groupShot.pixelColor(inside), groups->palette().color(QPalette::Base));

    // The buddy folder's caption counts the buddies online, as the tray tip does.
    EXPECT_EQ(bar.GetFolderText(0), "Tovik(在线人数)");
    window.BuddyPanel()->Engine().ShowOnlineCount();
    EXPECT_EQ(bar.GetFolderText(0), "Tovik(在线人数: 0)");

    window.resize(300, 500);
    EXPECT_EQ(bar.geometry(), QRect(0, 22, 300, 478));
    EXPECT_EQ(window.SearchBar()->width(), 300);
    EngineClass(window.BuddyPanel()->Engine()).SetSettings(nullptr);
}

TEST(MainWindowScreenTest, ASkinSchemeRecoloursTheCaptionsAndTheToolStrip)
{
    PanelWithSettings made;
    CMainDlg window(std::move(made.panel));
    ASSERT_TRUE(window.OnInitDialog());
    CBuddyPanelDlg* panel = window.BuddyPanel();
    panel->SendMessage(WM_COMMAND, 33117);  // 贵族紫
    const QColor purple = ToQColor(0xFAE8FF);
    ASSERT_EQ(panel->Engine().Settings()->MainBarLeftTopColor, 0xFAE8FFu);

    const QPoint caption(5, 23 + 2);
    const QPoint strip = panel->mapTo(&window, QPoint(22, panel->height() - 8));
    const QImage shot = ShotOnceShowing(window, {{caption, purple}, {strip, purple}});
    ASSERT_FALSE(shot.isNull());
    shot.save(QStringLiteral("skin_change.png"));
    EXPECT_EQ(shot.pixelColor(caption), purple);
    EXPECT_EQ(shot.pixelColor(strip), purple);
    EngineClass(panel->Engine()).SetSettings(nullptr);
}

TEST(MainWindowScreenTest, TheSkinColourDialogShowsAnAppliedColourAndCancelTakesItBack)
{
    PanelWithSettings made;
    CMainDlg window(std::move(made.panel));
    ASSERT_TRUE(window.OnInitDialog());
    window.show();
    CBuddyPanelDlg* panel = window.BuddyPanel();
    const QColor before = ToQColor(panel->Engine().Settings()->MainBarLeftTopColor);
    const QColor tried = ToQColor(0xC0FFC0);
    // The tool strip shows the top-left colour flat.
    const QPoint caption = panel->mapTo(&window, QPoint(22, panel->height() - 8));
    const auto shotShowing = [&window, caption](const QColor& colour) {
        return ShotOnceShowing(window, {{caption, colour}});
    };
    QImage applied;
    WhenDialogShows<CSkinColorDlg>([&](CSkinColorDlg& dialog) {
        static_cast<CFODropColorButton*>(DialogControl(&dialog, 1228))->SetColor(0xC0FFC0);
        static_cast<QPushButton*>(DialogControl(&dialog, 1231))->click();  // 应用
        applied = shotShowing(tried);
        QImage whole = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        whole.save(QStringLiteral("skin_dialog_applied.png"));
        static_cast<QPushButton*>(DialogControl(&dialog, 1233))->click();  // 取消
    });
    window.SendMessage(WM_COMMAND, 33123);
    ASSERT_FALSE(applied.isNull());
    EXPECT_EQ(applied.pixelColor(caption), tried);
    const QImage cancelled = shotShowing(before);
    EXPECT_EQ(cancelled.pixelColor(caption), before);
    EngineClass(panel->Engine()).SetSettings(nullptr);
}

TEST(MainWindowScreenTest, ClosingHidesToTheTrayAndTheTrayShowsItAgain)
{
    std::vector<ShellCall> calls;
    CMainDlg window(std::make_unique<PanelOverTestEngine>(), std::make_unique<RecordingShell>(calls));
    window.OnInitDialog();
    ASSERT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::Tool));  // the tray icon, no taskbar entry
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.m_bHiddenToTray);
    window.SendMessage(WM_SHOW_MAIN_WINDOW);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.m_bHiddenToTray);

    // Minimising hides to the tray too.
    window.showMinimized();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.m_bHiddenToTray);
}

TEST(MainWindowScreenTest, WithoutATrayClosingMinimisesToTheTaskbar)
{
    std::vector<ShellCall> calls;
    auto shell = std::make_unique<RecordingShell>(calls, FALSE);  // a desktop with no tray
    RecordingShell* desktop = shell.get();
    CMainDlg window(std::make_unique<PanelOverTestEngine>(), std::move(shell));
    window.OnInitDialog();
    ASSERT_TRUE(window.isVisible());
    // A normal window, which taskbars and window lists show; a tool window they leave out.
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::Tool));
    for (const bool minimise : {false, true}) {
        if (minimise)
            window.showMinimized();
        else
            window.close();
        // Still there to come back to: minimised on the taskbar, not hidden.
        EXPECT_TRUE(PumpUntil([&] { return window.isMinimized(); }));
        PumpFor(std::chrono::milliseconds(200));  // the window manager's answer, and ours
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.isMinimized());
        EXPECT_FALSE(window.m_bHiddenToTray);
        window.SendMessage(WM_SHOW_MAIN_WINDOW);
        EXPECT_TRUE(PumpUntil([&] { return !window.isMinimized(); }));
        PumpFor(std::chrono::milliseconds(200));
    }

    // The tray appears: its icon stands for the program from now on, and the window stays shown.
    desktop->SetAddResult(TRUE);
    window.SendMessage(WM_TIMER, kTrayWatchTimer);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_TRUE(window.m_bHiddenToTray);

    // The tray goes while the window waits in it: the icon goes and the window waits minimised on the
    // taskbar; the tray returns and the window goes back into it.
    desktop->SetAddResult(FALSE);
    window.SendMessage(WM_TIMER, kTrayWatchTimer);
    EXPECT_EQ(calls.back().operation, NIM_DELETE);
    EXPECT_FALSE(window.Tray().m_trayIcon.IsAdded());
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(PumpUntil([&] { return window.isVisible() && window.isMinimized(); }));
    EXPECT_FALSE(window.m_bHiddenToTray);
    desktop->SetAddResult(TRUE);
    window.SendMessage(WM_TIMER, kTrayWatchTimer);
    EXPECT_EQ(calls.back().operation, NIM_ADD);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.m_bHiddenToTray);

    // Brought up from the taskbar while the tray was gone, it stays up when the tray returns.
    desktop->SetAddResult(FALSE);
    window.SendMessage(WM_TIMER, kTrayWatchTimer);
    EXPECT_TRUE(PumpUntil([&] { return window.isVisible() && window.isMinimized(); }));
    PumpFor(std::chrono::milliseconds(200));
    window.SendMessage(WM_SHOW_MAIN_WINDOW);
    EXPECT_TRUE(PumpUntil([&] { return window.isVisible() && !window.isMinimized(); }));
    desktop->SetAddResult(TRUE);
    window.SendMessage(WM_TIMER, kTrayWatchTimer);
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.m_bHiddenToTray);
}
