#pragma once
// The messenger as the test hosts and benchmarks run it on the simulated LAN: the application object
// makes the engine, which loads the settings and opens the sockets, then the main window with its buddy
// panel, and starts them as the program does. The QApplication must exist first. The engine stops
// before the main window goes at the end.
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "app/messenger_app.h"
#include "mainwnd/stale_save_files.h"
#include "net/msg_engine.h"
#include "platform/text_encoding.h"

#include <QCoreApplication>

struct EngineHost {
    EngineHost()
    {
        messenger.ReadCommandLine(QStringToGbk(QCoreApplication::applicationFilePath()), {});
        messenger.MakeMessenger();
        messenger.SetMainWindow(messenger.MadeMainWindow());
        messenger.StartMessenger();
        // As the program does at start: the partial files of a killed run's receives go.
        if (messenger.Settings() != nullptr) RemoveLeftoversOfKilledSaves(*messenger.Settings());
    }
    ~EngineHost() { messenger.CloseMessenger(); }
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    CBuddyPanelDlg& panel() { return *messenger.MadeMainWindow()->BuddyPanel(); }
    MsgEngine& engine() { return panel().Engine(); }

    CMessengerApp messenger;
};
