// A quit ends the run even while windows are open: the main window refuses to close (it hides to the
// tray), and Qt's ordinary quit would be cancelled whenever it asked the main window before a chat
// window that popped up.
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/quit_signals.h"
#include "net/msg_engine.h"
#include "platform/message_box.h"
#include "tray_main_dlg_fixture.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kStillRunning = 7;

struct QuitCase {
    const char* name;
    std::function<void(CMainDlg&)> quit;
};

class QuitTest : public TrayMainDlgTest {};

TEST_F(QuitTest, AQuitEndsTheRunWhileChatWindowsArePoppedUp)
{
    QuitOnTerminationSignals();
    const QuitCase cases[] = {
        {"the quit command", [](CMainDlg& main) { main.OnCommand(ID_APP_QUIT); }},
        {"SIGTERM", [](CMainDlg&) { std::raise(SIGTERM); }},
    };
    int peers = 0;
    for (const QuitCase& c : cases) {
        window->show();
        // Qt asks the windows in no fixed order; with several open the main window is rarely last.
        for (int i = 0; i < 8; ++i, ++peers)
            ChatWith(OnlineBuddy("peer" + std::to_string(peers), "id" + std::to_string(peers)))->show();
        QTimer::singleShot(0, [&] { c.quit(*window); });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(kStillRunning); });
        guard.start(3000);
        EXPECT_EQ(QApplication::exec(), 0) << c.name;
        app.ChatRegistry().DeleteAll();
    }
}

// "退出并清空所有设置信息" asks first: Yes quits with the engine told to erase the stored settings,
// No quits keeping them, Cancel stays.
TEST_F(QuitTest, QuittingWithClearedSettingsAsksFirst)
{
    constexpr UINT kQuitClearingSettings = 33150;
    struct Case {
        int answer;
        int exitCode;
        int clearFlag;
    } const cases[] = {{IDYES, 0, 1}, {IDNO, 0, 0}, {IDCANCEL, kStillRunning, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::vector<PromptRecord> asked;
        SetPromptScript([&](const PromptRecord& box) {
            asked.push_back(box);
            return c.answer;
        });
        window->BuddyPanel()->Engine().SetClearSettingsAtEnd(false);
        QTimer::singleShot(0, [&] { window->OnCommand(kQuitClearingSettings); });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(kStillRunning); });
        guard.start(300);
        EXPECT_EQ(QApplication::exec(), c.exitCode);
        SetPromptScript({});
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, "您是否真的要清空所有设置信息(包括所有设置，群信息，备注信息，日程提醒信息)？");
        EXPECT_EQ(asked[0].caption, "提示");
        EXPECT_EQ(asked[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
        EXPECT_EQ(EngineClass(window->BuddyPanel()->Engine()).ClearsSettingsAtEnd(), c.clearFlag);
    }
    window->BuddyPanel()->Engine().SetClearSettingsAtEnd(false);
}

}  // namespace
