// The unread queue: hidden windows that received messages wait here, and the tray blinks, until the
// user opens them.
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"
#include "net/engine_timers.h"

#include <algorithm>

namespace {

constexpr UINT kBlinkPeriodMs = 500;

}  // namespace

void CBuddyPanelDlg::QueuePendingWindow(QWidget* window, int kind)
{
    if (window == nullptr || window->isVisible()) return;
    const auto queued = std::find(m_pendingWindows.begin(), m_pendingWindows.end(), window);
    if (queued != m_pendingWindows.end()) {
        ++m_pendingCounts[queued - m_pendingWindows.begin()];
        return;
    }
    m_pendingWindows.push_back(window);
    m_pendingKinds.push_back(kind);
    m_pendingCounts.push_back(1);
    if (m_nBlinkTimer != 0) return;
    if (m_pMainDlg != nullptr) m_pMainDlg->BlinkTrayIcon(TRUE);
    if (SetTimer(kUnreadBlinkTimer, kBlinkPeriodMs) != 0) m_nBlinkTimer = kUnreadBlinkTimer;
}

void CBuddyPanelDlg::DequeuePendingWindow(QWidget* window, BOOL show, BOOL)
{
    // hideBox: the unread box that it would close is not part of the main window yet.
    const auto queued = std::find(m_pendingWindows.begin(), m_pendingWindows.end(), window);
    if (queued != m_pendingWindows.end()) {
        if (show && window != nullptr) window->show();
        const auto at = queued - m_pendingWindows.begin();
        m_pendingWindows.erase(queued);
        m_pendingKinds.erase(m_pendingKinds.begin() + at);
        m_pendingCounts.erase(m_pendingCounts.begin() + at);
    }
    if (!m_pendingWindows.empty()) return;
    // Nothing waits any more: the blinking stops on the status icon.
    if (m_nBlinkTimer != 0) KillTimer(m_nBlinkTimer);
    m_nBlinkTimer = 0;
    if (m_pMainDlg != nullptr) m_pMainDlg->Tray().UpdateStatusIcon(FALSE, TRUE, FALSE);
}

BOOL CBuddyPanelDlg::IsPendingWindow(const QWidget* window, int kind) const
{
    for (std::size_t i = 0; i < m_pendingWindows.size(); ++i)
        if (m_pendingWindows[i] == window && m_pendingKinds[i] == kind) return TRUE;
    return FALSE;
}
