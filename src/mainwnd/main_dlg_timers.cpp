// The main window's start-up timers: the version check, the web notice and the idle check.
#include "common/settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/lan_version_search.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"

#include <cstdlib>

namespace {

constexpr UINT kVersionCheckDelayMs = 30000;
constexpr UINT kWebNoticeDelayMs = 40000;
constexpr UINT kIdleCheckPeriodMs = 60000;

}  // namespace

void CMainDlg::StartTimers()
{
    const CSettings* settings = BuddyPanel() != nullptr ? BuddyPanel()->m_pSettings : nullptr;
    if (settings == nullptr) return;
    if (settings->AutoCheckVersion != 0) SetTimer(kVersionCheckTimer, kVersionCheckDelayMs);
    if (settings->ChatShowWeb != 0) SetTimer(kWebNoticeTimer, kWebNoticeDelayMs);
    if (settings->AutoChangeStatus != 0) SetTimer(kIdleCheckTimer, kIdleCheckPeriodMs);
}

void CMainDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
        case kVersionCheckTimer:
            OnVersionCheckTimer();
            break;
        case kWebNoticeTimer:
            KillTimer(kWebNoticeTimer);
            StartWebNotice();
            break;
        case kIdleCheckTimer:
            CheckIdleStatus();
            break;
        case kTrayRetryTimer:
            if (m_pTray->AddIcon(GetSafeHwnd())) KillTimer(kTrayRetryTimer);
            break;
        default:
            break;
    }
}

void CMainDlg::OnVersionCheckTimer()
{
    KillTimer(kVersionCheckTimer);
    // A buddy on the LAN that runs a newer version is named; otherwise the internet is asked.
    const BuddyRecord* newer =
        BuddyPanel() != nullptr ? FindNewerLanVersion(BuddyPanel()->m_buddyList, std::rand()) : nullptr;
    if (newer != nullptr)
        ShowLanVersionNotice(FormatLanVersionNotice(*newer), *newer);
    else
        StartUpgradeCheck();
}

void CMainDlg::ShowLanVersionNotice(const std::string& text, const BuddyRecord&)
{
    if (BuddyPanel() != nullptr) BuddyPanel()->AddNotice("Tovik", text, FALSE, TRUE, "", 0, "", 0, 0, 0);
}
