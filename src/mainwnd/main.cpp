// Entry point of the messenger.
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/messenger_app.h"
#include "mainwnd/quit_signals.h"
#include "platform/text_encoding.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    CMessengerApp messenger;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(Utf8ToGbk(argv[i]));
    messenger.ReadCommandLine(QStringToGbk(QCoreApplication::applicationFilePath()), arguments);

    // The buddy panel's constructor loads the settings and opens the sockets (or ends the program).
    CMainDlg mainDlg;
    messenger.m_pMainWnd = &mainDlg;
    mainDlg.OnInitDialog();
    QuitOnTerminationSignals();
    QApplication::exec();

    // The engine's window goes first: its exit broadcast still needs the sockets.
    mainDlg.BuddyPanel()->DestroyWindow();
    messenger.m_pMainWnd = nullptr;
    return 0;
}
