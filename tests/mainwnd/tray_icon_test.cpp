#include "mainwnd/tray_icon.h"

#include "common/settings.h"
#include "folder_bar_fixture.h"
#include "mainwnd/main_window_tray.h"
#include "app/messenger_app.h"
#include "recording_tray_shell.h"

#include <gtest/gtest.h>

#include <QSystemTrayIcon>

#include <string>
#include <vector>

namespace {

QIcon SolidIcon(Qt::GlobalColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

}  // namespace

TEST(TrayIconTest, AddHideShowModifyAndRemoveReachTheShellWithTheirFlags)
{
    std::vector<ShellCall> calls;
    RecordingWindow owner;
    const QIcon first = SolidIcon(Qt::red), second = SolidIcon(Qt::blue);
    {
        CTrayIcon tray(std::make_unique<RecordingShell>(calls));
        EXPECT_FALSE(tray.Modify(second, "early"));  // not added yet: nothing reaches the shell
        ASSERT_TRUE(tray.Create(owner.GetSafeHwnd(), WM_TRAY_NOTIFY, "Tovik", first, TRAY_ICON_ID));
        EXPECT_EQ(tray.Data().callbackMessage, WM_TRAY_NOTIFY);
        EXPECT_EQ(tray.Data().id, TRAY_ICON_ID);
        tray.Hide();
        tray.Hide();
        EXPECT_TRUE(tray.IsHidden());
        tray.ShowAgain();
        tray.ShowAgain();
        EXPECT_TRUE(tray.Modify(second, nullptr));
        EXPECT_TRUE(tray.Modify(QIcon(), "12 online"));
    }  // the destructor removes it
    const qint64 a = first.cacheKey(), b = second.cacheKey();
    const std::vector<ShellCall> expected = {{NIM_ADD, NIF_MESSAGE | NIF_ICON | NIF_TIP, "Tovik", a},
                                             {NIM_DELETE, NIF_ICON, "Tovik", a},
                                             {NIM_ADD, NIF_MESSAGE | NIF_ICON | NIF_TIP, "Tovik", a},
                                             {NIM_MODIFY, NIF_ICON, "Tovik", b},
                                             {NIM_MODIFY, NIF_TIP, "12 online", b},
                                             {NIM_DELETE, 0, "12 online", b}};
    EXPECT_EQ(calls, expected);
}

TEST(TrayIconTest, AFailedAddLeavesEveryOtherOperationWithoutEffect)
{
    std::vector<ShellCall> calls;
    RecordingWindow owner;
    CTrayIcon tray(std::make_unique<RecordingShell>(calls, FALSE));
    EXPECT_FALSE(tray.Create(owner.GetSafeHwnd(), WM_TRAY_NOTIFY, "Tovik", QIcon(), TRAY_ICON_ID));
    tray.Hide();
    tray.ShowAgain();
    EXPECT_FALSE(tray.Modify(QIcon(), "tip"));
    tray.Remove();
    EXPECT_EQ(calls.size(), 1u);

    // An owner without a window never reaches the shell.
    CTrayIcon orphan(std::make_unique<RecordingShell>(calls));
    EXPECT_FALSE(orphan.Create(nullptr, WM_TRAY_NOTIFY, "Tovik", QIcon(), TRAY_ICON_ID));
    EXPECT_EQ(calls.size(), 1u);
}

TEST(TrayIconTest, ALongTipIsCutTo63BytesWithoutSplittingACharacter)
{
    std::vector<ShellCall> calls;
    RecordingWindow owner;
    CTrayIcon tray(std::make_unique<RecordingShell>(calls));
    const std::string tip = std::string(62, 'a') + "在线";
    ASSERT_TRUE(tray.Create(owner.GetSafeHwnd(), WM_TRAY_NOTIFY, tip.c_str(), QIcon(), TRAY_ICON_ID));
    EXPECT_EQ(calls.back().tip, std::string(62, 'a'));
    tray.Modify(QIcon(), (std::string(61, 'b') + "在线").c_str());
    EXPECT_EQ(calls.back().tip, std::string(61, 'b') + "在");
}

TEST(TrayIconTest, WithoutADesktopTrayTheDesktopShellFailsToAdd)
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this desktop has a tray";
    RecordingWindow owner;
    CTrayIcon tray;
    EXPECT_FALSE(tray.Create(owner.GetSafeHwnd(), WM_TRAY_NOTIFY, "Tovik", QIcon(), TRAY_ICON_ID));
    EXPECT_FALSE(tray.IsAdded());
}

namespace {

class FakeTrayHost : public TrayHost {
public:
    BOOL HasBuddyPanelWindow() const override { return hasPanel; }
    int PendingWindowCount() const override { return pending; }
    void OpenFirstPendingWindow() override { actions.push_back("open pending"); }
    void ShowTrayMenu() override { actions.push_back("menu"); }
    void ShowUnreadBox() override { actions.push_back("unread box"); }

    BOOL hasPanel = TRUE;
    int pending = 0;
    std::vector<std::string> actions;
};

class MainWindowTrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.SetSettings(&settings);
        tray = std::make_unique<MainWindowTray>(host, std::make_unique<RecordingShell>(calls));
        ASSERT_TRUE(tray->AddIcon(mainWindow.GetSafeHwnd()));
        calls.clear();
    }

    qint64 Shown() const { return calls.back().icon; }

    CMessengerApp app;
    CSettings settings;
    FakeTrayHost host;
    RecordingWindow mainWindow;
    std::vector<ShellCall> calls;
    std::unique_ptr<MainWindowTray> tray;
};

}  // namespace

TEST_F(MainWindowTrayTest, TheFourIconsComeFromTheArtworkUnlessAReadableFileIsNamed)
{
    for (const QIcon* icon :
         {&tray->m_normalIcon, &tray->m_awayIcon, &tray->m_invisibleIcon, &tray->m_messageIcon})
        EXPECT_FALSE(icon->pixmap(16, 16).isNull());
    EXPECT_EQ(tray->m_currentIcon.cacheKey(), tray->m_normalIcon.cacheKey());

    const std::string file = std::string(std::getenv("HOME")) + "/away.png";
    QPixmap green(16, 16);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(QString::fromStdString(file)));
    std::snprintf(settings.REVICON_STR, sizeof settings.REVICON_STR, "%s", file.c_str());
    std::snprintf(settings.MSGICON_STR, sizeof settings.MSGICON_STR, "%s", "/no/such/icon.ico");
    tray->LoadTrayIcons();
    EXPECT_EQ(tray->m_awayIcon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::green));
    EXPECT_FALSE(tray->m_messageIcon.pixmap(16, 16).isNull());
}

TEST_F(MainWindowTrayTest, BlinkingAlternatesFromTheMessageIconAndStopsOnTheStatusIcon)
{
    const qint64 message = tray->m_messageIcon.cacheKey(), normal = tray->m_normalIcon.cacheKey();
    tray->m_currentIcon = SolidIcon(Qt::yellow);  // the first waiting sender's icon
    const qint64 sender = tray->m_currentIcon.cacheKey();
    const struct {
        BOOL reset;
        qint64 shown;
    } steps[] = {{TRUE, message}, {FALSE, sender}, {FALSE, message}, {FALSE, sender}, {TRUE, message}};
    for (const auto& step : steps) {
        tray->BlinkTrayIcon(step.reset);
        EXPECT_EQ(Shown(), step.shown);
        EXPECT_EQ(calls.back().flags, NIF_ICON);  // the tip stays
    }

    // The emptied queue shows the status icon again: invisible before away before normal.
    const struct {
        DWORD status;
        int away;
        qint64 icon;
    } statuses[] = {{0x40, 1, tray->m_invisibleIcon.cacheKey()},
                    {0x41, 0, tray->m_invisibleIcon.cacheKey()},
                    {0x01, 1, tray->m_awayIcon.cacheKey()},
                    {0, 0, normal}};
    for (const auto& status : statuses) {
        settings.StatusValue = status.status;
        settings.ABSENCECHECK_STR = status.away;
        tray->UpdateStatusIcon(TRUE, TRUE, FALSE);
        EXPECT_EQ(Shown(), status.icon);
        EXPECT_EQ(tray->m_currentIcon.cacheKey(), status.icon);
        tray->BlinkTrayIcon(TRUE);
        tray->BlinkTrayIcon(FALSE);
        EXPECT_EQ(Shown(), status.icon);
    }

    // Choosing without applying or without making it current.
    settings.StatusValue = 0x40;
    const size_t before = calls.size();
    tray->UpdateStatusIcon(TRUE, FALSE, FALSE);
    EXPECT_EQ(calls.size(), before);
    EXPECT_EQ(tray->m_currentIcon.cacheKey(), tray->m_invisibleIcon.cacheKey());
    settings.StatusValue = 0;
    tray->UpdateStatusIcon(FALSE, TRUE, FALSE);
    EXPECT_EQ(Shown(), normal);
    EXPECT_EQ(tray->m_currentIcon.cacheKey(), tray->m_invisibleIcon.cacheKey());
    app.SetSettings(nullptr);
    tray->UpdateStatusIcon(TRUE, TRUE, FALSE);  // nothing without settings
    EXPECT_EQ(tray->m_currentIcon.cacheKey(), tray->m_invisibleIcon.cacheKey());
}

TEST_F(MainWindowTrayTest, TrayCommandsShowAgainChangeAndRemove)
{
    EXPECT_TRUE(tray->TrayCommand(1, QIcon(), "Tovik(3)"));
    EXPECT_EQ(calls.back(), (ShellCall{NIM_MODIFY, NIF_TIP, "Tovik(3)", tray->m_normalIcon.cacheKey()}));
    tray->m_trayIcon.Hide();
    EXPECT_TRUE(tray->TrayCommand(0, QIcon(), nullptr));
    EXPECT_EQ(calls.back().operation, NIM_ADD);
    EXPECT_TRUE(tray->TrayCommand(7, QIcon(), "ignored"));
    EXPECT_EQ(calls.back().operation, NIM_ADD);
    EXPECT_TRUE(tray->TrayCommand(2, QIcon(), nullptr));
    EXPECT_EQ(calls.back().operation, NIM_DELETE);
    EXPECT_FALSE(tray->TrayCommand(1, QIcon(), "gone"));  // a removed icon cannot change
}

TEST_F(MainWindowTrayTest, ClicksOnTheIconOpenWhatTheSettingsAndTheUnreadQueueSay)
{
    const ReceivedMessage show{WM_SHOW_MAIN_WINDOW, 0, 0};
    const struct {
        LPARAM mouse;
        int singleClickOpens;
        int pending;
        BOOL hasPanel;
        int unreadBox;
        bool showsWindow;
        std::vector<std::string> actions;
    } cases[] = {
        {WM_LBUTTONUP, 0, 0, TRUE, 0, false, {}},
        {WM_LBUTTONUP, 1, 0, TRUE, 0, true, {}},
        {WM_LBUTTONUP, 1, 2, TRUE, 0, false, {"open pending"}},
        {WM_LBUTTONUP, 1, 0, FALSE, 0, false, {}},
        {WM_LBUTTONDBLCLK, 0, 0, TRUE, 0, true, {}},
        {WM_LBUTTONDBLCLK, 1, 0, TRUE, 0, false, {}},
        {WM_RBUTTONUP, 0, 0, TRUE, 0, false, {"menu"}},
        {WM_MOUSEMOVE, 0, 3, TRUE, 1, false, {"unread box"}},
        {WM_MOUSEMOVE, 0, 3, TRUE, 0, false, {}},
        {WM_MOUSEMOVE, 0, 0, TRUE, 1, false, {}},
        {WM_MOUSEMOVE, 0, 3, FALSE, 1, false, {}},
        {WM_RBUTTONDOWN, 1, 3, TRUE, 1, false, {}},
    };
    for (const auto& c : cases) {
        settings.LButtonIconOpen = c.singleClickOpens;
        settings.ShowRecvMsgBox = c.unreadBox;
        host.pending = c.pending;
        host.hasPanel = c.hasPanel;
        host.actions.clear();
        mainWindow.received.clear();
        tray->OnTrayNotify(TRAY_ICON_ID, c.mouse);
        EXPECT_EQ(mainWindow.received, c.showsWindow ? std::vector{show} : std::vector<ReceivedMessage>{})
            << "mouse " << c.mouse << " option " << c.singleClickOpens;
        EXPECT_EQ(host.actions, c.actions) << "mouse " << c.mouse;
    }
}
