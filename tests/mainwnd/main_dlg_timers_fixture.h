#pragma once
// A main window around an engine-free panel whose network manager records the datagrams, with the
// notices and the hand-overs of the start-up timers recorded.
#include "common/settings.h"
#include "mainwnd/main_dlg.h"
#include "support/panel_over_test_engine.h"
#include "support/recording_msg_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class NoticeRecordingPanel : public PanelOverTestEngine {
public:
    void AddNotice(const NoticeRequest& notice) override
    {
        notices.push_back(notice.title + "|" + notice.text);
        linksAndLifetimes.push_back(notice.link + "|" + std::to_string(notice.lifetime));
    }
    std::vector<std::string> notices;
    std::vector<std::string> linksAndLifetimes;
};

class HandOverRecordingMainDlg : public CMainDlg {
public:
    using CMainDlg::CMainDlg;
    int upgradeChecks = 0;
    int webNotices = 0;

protected:
    void StartUpgradeCheck() override { ++upgradeChecks; }
    void StartWebNotice() override { ++webNotices; }
};

class MainDlgTimersTest : public ::testing::Test {
protected:
    // Settings are adjusted before OpenWindow, which runs the window's initialisation.
    MainDlgTimersTest()
    {
        settings.ResetToDefaults();
        settings.DELAYTIME_STR = 0;
        settings.AutoCheckVersion = 0;
        settings.ChatShowWeb = 0;
        settings.AutoChangeStatus = 0;
        settings.IPMsgCompatible = 1;  // one announcement per status change
        auto made = std::make_unique<NoticeRecordingPanel>();
        panel = made.get();
        panel->engine.SetSettings(&settings);
        panel->engine.Hosts().EnableIndex(kNameIndex);
        window = std::make_unique<HandOverRecordingMainDlg>(std::move(made));
    }
    ~MainDlgTimersTest() override
    {
        for (BuddyRecord& buddy : buddies)
            panel->engine.Hosts().Remove(&buddy);
    }

    void OpenWindow()
    {
        ASSERT_TRUE(window->OnInitDialog());
        // After creation, which would announce the user through a manager.
        panel->engine.SetManager(&manager);
    }

    // The commands other than the no-operation probes that went out since the last call.
    std::vector<DWORD> TakeAnnouncements()
    {
        std::vector<DWORD> commands;
        for (const SentDatagram& datagram : manager.sent) {
            std::string fields = datagram.bytes;
            for (int colon = 0; colon < 4; ++colon)
                fields.erase(0, fields.find(':') + 1);
            const DWORD command = std::strtoul(fields.c_str(), nullptr, 10) & 0xFF;
            if (command != 0) commands.push_back(command);
        }
        manager.sent.clear();
        return commands;
    }

    CSettings settings{0, 0};
    RecordingMsgManager manager;
    std::vector<BuddyRecord> buddies;  // reserved by the test before any goes into the host list
    NoticeRecordingPanel* panel = nullptr;
    std::unique_ptr<HandOverRecordingMainDlg> window;
};
