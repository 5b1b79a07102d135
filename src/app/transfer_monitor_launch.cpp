// The application's transfer monitor: one window for the run, over the buddy panel's file-share manager.
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "app/messenger_app.h"
#include "transfer/transfer_monitor_dlg.h"

void CMessengerApp::ShowTransferMonitor()
{
    CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->BuddyPanel() : nullptr;
    if (panel == nullptr || panel->Engine().m_pFileShareManager == nullptr) return;
    // A monitor made for a manager that went (or another one) is replaced.
    if (m_pTransferMonitor == nullptr ||
        panel->Engine().m_pFileShareManager->Monitor() != m_pTransferMonitor.get()) {
        m_pTransferMonitor = std::make_unique<CTransferMonitorDlg>(panel->Engine().m_pFileShareManager,
                                                                   panel->Settings(), nullptr);
        RegisterOpacityWindow(OpacityKind::kOther, m_pTransferMonitor.get());
    }
    m_pTransferMonitor->show();
    m_pTransferMonitor->Restore();
    m_pTransferMonitor->RefreshIfVisible();
}
