// Entry point of the messenger.
#include "desktop/qt_translations.h"
#include "desktop/widget_message_boxes.h"
#include "app/messenger_app.h"
#include "mainwnd/quit_signals.h"
#include "platform/lasting_worker_threads.h"
#include "platform/text_encoding.h"

#include <QApplication>
#include <QProcess>
#include <QStringList>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    UseProgramLocale();
    // Taken before Qt reads its own options out of argv: a restart passes on all the user gave.
    QStringList startArguments;
    for (int i = 1; i < argc; ++i)
        startArguments.push_back(QString::fromLocal8Bit(argv[i]));
    QApplication application(argc, argv);
    StartLastingWorkerThreads();
    // Only the quit command ends the program: closing the last window shown (a chat, the game) while
    // the main window waits in the tray must not.
    QApplication::setQuitOnLastWindowClosed(false);
    LoadQtTranslations();
    InstallWidgetMessageBoxes();
    CMessengerApp messenger;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(Utf8ToGbk(argv[i]));
    const int result = messenger.Run(QStringToGbk(QCoreApplication::applicationFilePath()), arguments);
    // Started again only now, once this run has let go of its instance lock, sockets and files, with
    // the same port and data folder as this run.
    if (RestartRequested()) QProcess::startDetached(QCoreApplication::applicationFilePath(), startArguments);
    return result;
}
