// The unread queue: hidden windows that received messages wait here, and the tray blinks, until the
// user opens them.
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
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
