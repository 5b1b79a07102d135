// The application's transfer monitor: one window for the run, over the engine's file-share manager.
#include "app/messenger_app.h"
#include "net/msg_engine.h"
#include "transfer/transfer_monitor_dlg.h"

void CMessengerApp::ShowTransferMonitor()
{
    MsgEngine* engine = m_pMainWnd != nullptr ? m_engineAccess.Engine() : nullptr;
    CFileShareManager* shares = engine != nullptr ? engine->Shares() : nullptr;
    if (shares == nullptr) return;
    // A monitor made for a manager that went (or another one) is replaced.
    if (m_pTransferMonitor == nullptr || shares->Monitor() != m_pTransferMonitor.get()) {
        m_pTransferMonitor = std::make_unique<CTransferMonitorDlg>(shares, engine->Settings(), nullptr);
        RegisterOpacityWindow(OpacityKind::kOther, m_pTransferMonitor.get());
    }
    m_pTransferMonitor->show();
    m_pTransferMonitor->Restore();
    m_pTransferMonitor->RefreshIfVisible();
}
