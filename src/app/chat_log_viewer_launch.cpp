// The readers of the chat log reach the file, the writer's pause and the waiting entries through the
// application; the viewer of the whole log is the application's one window of its kind.
#include "app/messenger_app.h"
#include "chat/chat_log_access.h"
#include "chat/chat_log_dlg.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/help_text.h"
#include "net/msg_engine.h"

void CMessengerApp::RegisterChatLogReaders()
{
    // Each callback captures this and looks at the application's members when it is called, so its
    // answer follows the current engine and panel, not those at registration. The application must
    // therefore outlive the registered access.
    ChatLogAccess access;
    access.path = [this] { return m_chatLog.Path(); };
    access.pause = [this] { return m_chatLog.PauseWriting(); };
    access.resume = [this] { m_chatLog.ResumeWriting(); };
    access.pending = [this] { return &m_chatLog.Pending(); };
    access.openSettings = [this] {
        CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_engineAccess.LivePanel() : nullptr;
        if (panel != nullptr) panel->SendMessage(WM_COMMAND, ID_SETTINGS_BUTTON);
    };
    access.openViewer = [this] { OpenChatLogViewer(); };
    access.ownHost = [this] {
        const MsgEngine* engine = m_engineAccess.RunningEngine();
        // With no running engine a default-constructed ChatLogOwnHost comes back, so a reader must
        // cope with a host that has no name.
        if (engine == nullptr) return ChatLogOwnHost{};
        const LocalIdentity own = engine->Local();
        return ChatLogOwnHost{own.hostName, own.address};
    };
    RegisterChatLogAccess(std::move(access));
}

void CMessengerApp::OpenChatLogViewer()
{
    if (!ChatLogFileExistsOrAsk(nullptr, kProgramDisplayName)) return;
    if (m_pChatLogDlg == nullptr) m_pChatLogDlg = new CChatLogDlg(m_pSettings);
    // The log is loaded just when the viewer goes from hidden to shown. A minimized Qt window
    // still counts as visible, so it is restored with the contents it had.
    if (!m_pChatLogDlg->isVisible()) {
        m_pChatLogDlg->show();
        m_pChatLogDlg->LoadLog();
    } else if (m_pChatLogDlg->isMinimized()) {
        m_pChatLogDlg->showNormal();
    }
    m_pChatLogDlg->raise();
    m_pChatLogDlg->activateWindow();
    if (QWidget* search = m_pChatLogDlg->findChild<QWidget*>(QString::number(CChatLogDlg::kFindText))) search->setFocus();
}
