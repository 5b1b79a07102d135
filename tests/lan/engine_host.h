#pragma once
// The messenger as the test hosts and benchmarks run it on the simulated LAN: the application object
// and the main window with its buddy panel, which loads the settings and opens the sockets. The
// QApplication must exist first. The engine's window goes before the main window at the end.
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "app/messenger_app.h"
#include "mainwnd/stale_save_files.h"
#include "platform/text_encoding.h"

#include <QCoreApplication>

struct EngineHost {
    EngineHost()
    {
        messenger.ReadCommandLine(QStringToGbk(QCoreApplication::applicationFilePath()), {});
        messenger.m_pMainWnd = &mainDlg;
        mainDlg.OnInitDialog();
        // As the program does at start: the partial files of a killed run's receives go.
        if (messenger.m_pSettings != nullptr) RemoveLeftoversOfKilledSaves(*messenger.m_pSettings);
    }
    ~EngineHost()
    {
        panel().DestroyWindow();
        messenger.m_pMainWnd = nullptr;
    }
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    CBuddyPanelDlg& panel() { return *mainDlg.BuddyPanel(); }

    CMessengerApp messenger;
    CMainDlg mainDlg;
};
