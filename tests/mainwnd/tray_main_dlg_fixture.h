#pragma once
// A main window around an engine-free panel, with its tray icon on a recording shell, the application
// object, a recording network manager, buddies in the host list and recording chat windows.
#include "app/messenger_app.h"
#include "buddy_record_maker.h"
#include "chat/chat_dlg.h"
#include "common/settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"
#include "media/screen_capture_dlg.h"
#include "net/msg_engine.h"
#include "platform/message_box.h"
#include "recording_tray_shell.h"
#include "support/panel_in_shell.h"
#include "support/panel_over_test_engine.h"
#include "support/recording_msg_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A chat window that records its activations and the commands it gets.
class RecordingChat : public CChatDlg {
public:
    RecordingChat() { CreateWindowHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND) commands.push_back(static_cast<UINT>(wParam));
        return CChatDlg::WindowProc(message, wParam, lParam);
    }
    BOOL ShowAndActivate(BOOL force) override
    {
        ++activations;
        return CChatDlg::ShowAndActivate(force);
    }
    std::vector<UINT> commands;
    int activations = 0;
};

class TrayMainDlgTest : public ::testing::Test {
protected:
    TrayMainDlgTest()
    {
        settings.ResetToDefaults();
        settings.AutoCheckVersion = 0;
        settings.ChatShowWeb = 0;
        settings.AutoChangeStatus = 0;
        settings.DbClickAutoMin = 0;
        for (int pair = 0; pair < 4; ++pair)
            settings.modifiers[pair] = 0, settings.virtualcode[pair] = 0;
        app.SetSettings(&settings);
        auto made = std::make_unique<PanelInShell>(app);
        panel = made.get();
        panel->engine.SetSettings(&settings);
        panel->engine.Hosts().EnableIndex(kNameIndex);
        window = std::make_unique<CMainDlg>(std::move(made), std::make_unique<RecordingShell>(calls));
        EXPECT_TRUE(window->OnInitDialog());
        app.ShellOfEngine().GiveGroupNoticeLinks();  // as the shell does once the main window is set up
        panel->engine.SetManager(&manager);
        g_bBossKeyHidden = FALSE;
        // A chat window's capture command opens the capture tool: the user leaves it at once.
        SetScreenCaptureScript([](QImage*) { return IDCANCEL; });
    }
    ~TrayMainDlgTest() override
    {
        SetScreenCaptureScript({});
        app.ChatRegistry().DeleteAll();
        for (BuddyRecord* buddy : buddies) {
            panel->engine.Hosts().Remove(buddy);
            ReleaseBuddy(buddy);
        }
    }

    // A buddy online in the host list with that identity text (and address).
    BuddyRecord* OnlineBuddy(const std::string& name, const std::string& identity, const std::string& ip = "")
    {
        auto* buddy = new BuddyRecord(MakeBuddy({.name = name, .host = name + "PC", .user = name, .ip = ip}));
        std::strncpy(buddy->identity, identity.c_str(), sizeof buddy->identity - 1);
        RetainBuddy(buddy);
        buddies.push_back(buddy);
        EXPECT_TRUE(panel->engine.Hosts().Add(buddy));
        return buddy;
    }
    // A hidden chat window with the buddy, registered with the application, which deletes it.
    RecordingChat* ChatWith(BuddyRecord* buddy)
    {
        auto* chat = new RecordingChat;
        chat->AddPeer(buddy);
        app.ChatRegistry().Register(chat);
        return chat;
    }
    // The recent contacts, most recent first: display text "name" for each identity.
    void SetRecentContacts(const std::vector<std::string>& identities)
    {
        settings.lastPersonKeys = identities;
        settings.LASTPERSON_STR.clear();
        for (const std::string& identity : identities)
            settings.LASTPERSON_STR.push_back("contact " + identity);
    }
    qint64 ShownIcon() const { return calls.back().icon; }

    CSettings settings{0, 0};
    CMessengerApp app;
    RecordingMsgManager manager;
    std::vector<ShellCall> calls;
    std::vector<BuddyRecord*> buddies;
    PanelOverTestEngine* panel = nullptr;
    std::unique_ptr<CMainDlg> window;
};
