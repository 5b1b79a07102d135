// The main window's start-up timers (the version check, the web notice and the idle check) and the
// notices of the upgrade check.
#include "common/settings.h"
#include "common/string_helpers.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/lan_version_search.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"
#include "net/msg_engine.h"

#include <cstdlib>

namespace {

constexpr UINT kVersionCheckDelayMs = 30000;
constexpr UINT kWebNoticeDelayMs = 40000;
constexpr UINT kIdleCheckPeriodMs = 60000;

}  // namespace

void CMainDlg::StartTimers()
{
    const CSettings* settings = m_settings;
    if (settings == nullptr) return;
    if (settings->AutoCheckVersion != 0) SetTimer(kVersionCheckTimer, kVersionCheckDelayMs);
    if (settings->ChatShowWeb != 0) SetTimer(kWebNoticeTimer, kWebNoticeDelayMs);
    if (settings->AutoChangeStatus != 0) SetTimer(kIdleCheckTimer, kIdleCheckPeriodMs);
}

void CMainDlg::SetIdleCheck(bool on)
{
    if (on)
        SetTimer(kIdleCheckTimer, kIdleCheckPeriodMs);
    else
        KillTimer(kIdleCheckTimer);
    m_bAutoAway = FALSE;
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
        case kDockTrackingTimer:
            OnTrackingTimer();
            break;
        case kDockSlideTimer:
            OnSlideTimer();
            break;
        case kTrayWatchTimer:
            WatchTray();
            break;
        default:
            break;
    }
}

void CMainDlg::OnVersionCheckTimer()
{
    KillTimer(kVersionCheckTimer);
    // A buddy the user marked that runs a newer version is named; otherwise the internet is asked.
    const BuddyRecord* newer = nullptr;
    if (CBuddyPanelDlg* panel = BuddyPanel()) {
        const MsgEngine& engine = panel->Engine();
        newer =
            FindNewerLanVersion(panel->Engine().Hosts(), std::rand(), [&engine](const BuddyRecord& buddy) {
                return engine.ClassOfSource(buddy) == SourceClass::kMarked;
            });
    }
    if (newer != nullptr)
        ShowLanVersionNotice(FormatLanVersionNotice(*newer), *newer);
    else
        StartUpgradeCheck();
}

void CMainDlg::OnUpgradePopupNotice(const char* pieces)
{
    if (pieces == nullptr) return;
    // Piece 0 is not shown; 1 title, 2 text, 3 link, 4 lifetime.
    const std::vector<std::string> piece = SplitString(pieces, "|#*#|", true, true);
    if (piece.size() < 5 || BuddyPanel() == nullptr || BuddyPanel()->GetSafeHwnd() == nullptr) return;
    BuddyPanel()->AddNotice(
        {.title = piece[1], .text = piece[2], .link = piece[3], .lifetime = std::atoi(piece[4].c_str())});
}
