// A quit ends the run even while windows are open: the main window refuses to close (it hides to the
// tray), and Qt's ordinary quit would be cancelled whenever it asked the main window before a chat
// window that popped up.
#include "mainwnd/quit_signals.h"
#include "tray_main_dlg_fixture.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <functional>
#include <string>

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
        app.DeleteChatWindows();
    }
}

}  // namespace
