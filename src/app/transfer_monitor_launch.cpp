// The application's transfer monitor: one window for the run, over the engine's file-share manager.
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "app/messenger_app.h"
#include "transfer/transfer_monitor_dlg.h"

void CMessengerApp::ShowTransferMonitor()
{
    CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->BuddyPanel() : nullptr;
    CFileShareManager* shares = panel != nullptr ? panel->Engine().m_pFileShareManager : nullptr;
    if (shares == nullptr) return;
    // A monitor made for a manager that went (or another one) is replaced.
    if (m_pTransferMonitor == nullptr || shares->Monitor() != m_pTransferMonitor.get()) {
        m_pTransferMonitor = std::make_unique<CTransferMonitorDlg>(shares, panel->Settings(), nullptr);
        RegisterOpacityWindow(OpacityKind::kOther, m_pTransferMonitor.get());
    }
    m_pTransferMonitor->show();
    m_pTransferMonitor->Restore();
    m_pTransferMonitor->RefreshIfVisible();
}
