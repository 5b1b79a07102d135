// The remote viewer as the application opens it for the buddy panel's assistance negotiation.
#include "app/messenger_app.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "platform/text_encoding.h"
#include "transfer/remote_view_dlg.h"
#include "transfer/remote_viewer_input.h"

#include <QPointer>

void CMessengerApp::OpenRemoteViewer(const std::string& title, DWORD address, UINT port, int colourDepth,
                                     UINT interval)
{
    CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->BuddyPanel() : nullptr;
    if (panel == nullptr) return;
    if (m_pRemoteView == nullptr) m_pRemoteView = std::make_unique<CRemoteViewDlg>();
    // The panel, and its engine after it, may go before the viewer at the end of the run: the viewer
    // asks the engine only while the panel is there.
    QPointer<CBuddyPanelDlg> guarded(panel);
    m_pRemoteView->stillViewing = [guarded, address] {
        if (guarded == nullptr) return false;
        const Negotiation& viewer = guarded->Engine().m_remote.m_states.viewer;
        return viewer.state != 0 && viewer.address == address;
    };
    // Once the engine is ending it has told the peer already, and no chat window may open any more.
    m_pRemoteView->onEnded = [guarded](DWORD ended) {
        if (guarded == nullptr) return;
        CMsgEngine& engine = guarded->Engine();
        if (!engine.m_bClosing) engine.m_remote.OnViewerClosed(ended);
    };
    m_pRemoteView->Reset();
    m_pRemoteView->SetConnection(address, port, colourDepth, interval);
    m_pRemoteView->setWindowTitle(GbkToQString(title));
    m_pRemoteView->showNormal();
    m_pRemoteView->showMaximized();
    m_pRemoteView->raise();
    m_pRemoteView->activateWindow();
}

void CMessengerApp::SetRemoteControlAllowed(BOOL allow)
{
    if (m_pRemoteView != nullptr) m_pRemoteView->SetControlMask(allow ? kViewerEverything : kViewerWatching);
}

HWND CMessengerApp::RemoteViewerWindow() const
{
    return m_pRemoteView != nullptr && m_pRemoteView->isVisible() ? m_pRemoteView->GetSafeHwnd() : nullptr;
}
