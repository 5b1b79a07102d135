// The remote viewer as the application opens it for the engine's assistance negotiation.
#include "app/remote_viewer_launch.h"

#include "app/engine_shell_access.h"
#include "net/msg_engine.h"
#include "net/remote_sessions.h"
#include "platform/text_encoding.h"
#include "transfer/remote_view_dlg.h"
#include "transfer/remote_viewer_input.h"

RemoteViewerLaunch::RemoteViewerLaunch(const EngineShellAccess& engines) : m_engines(engines)
{
}

RemoteViewerLaunch::~RemoteViewerLaunch() = default;

void RemoteViewerLaunch::Open(const std::string& title, DWORD address, UINT port, int colourDepth,
                              UINT interval)
{
    MsgEngine* opener = m_engines.Engine();
    if (opener == nullptr) return;
    if (m_view == nullptr) m_view = std::make_unique<CRemoteViewDlg>();
    // The engine may go before the viewer at the end of the run: the viewer asks the engine that opened
    // it only while the shell still holds it.
    const EngineShellAccess& engines = m_engines;
    m_view->stillViewing = [&engines, opener, address] {
        return engines.Engine() == opener && opener->ViewerWatches(address);
    };
    // Once the engine is ending it has told the peer already, and no chat window may open any more.
    m_view->onEnded = [&engines, opener](DWORD ended) {
        if (engines.Engine() != opener) return;
        if (!opener->Closing()) opener->Remote().OnViewerClosed(ended);
    };
    m_view->Reset();
    m_view->SetConnection(address, port, colourDepth, interval);
    m_view->setWindowTitle(GbkToQString(title));
    m_view->showNormal();
    m_view->showMaximized();
    m_view->raise();
    m_view->activateWindow();
}

void RemoteViewerLaunch::SetControlAllowed(BOOL allow)
{
    if (m_view != nullptr) m_view->SetControlMask(allow ? kViewerEverything : kViewerWatching);
}

HWND RemoteViewerLaunch::Window() const
{
    return m_view != nullptr && m_view->isVisible() ? m_view->GetSafeHwnd() : nullptr;
}
