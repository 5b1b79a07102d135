#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/find_buddy_dlg.h"

#include "chat/chat_dlg.h"
#include "common/settings.h"
#include "controls/notice_popup_dlg.h"
#include "mainwnd/gfx_out_bar_ctrl.h"
#include "mainwnd/buddy_panel_links.h"
#include "mainwnd/held_dump.h"
#include "mainwnd/host_list_dump.h"
#include "mainwnd/panel_tool_bar.h"
#include "mainwnd/shell_services.h"
#include "net/msg_manager.h"

#include <QTimer>

CBuddyPanelDlg* g_pBuddyPanel = nullptr;

namespace {

constexpr int kHostListDumpDelayMs = 100;

EngineStart StartOfThisRun()
{
    const ShellServices* shell = GetBuddyPanelLinks().shell;
    return shell != nullptr ? shell->EngineStartOfRun() : EngineStart{};
}

}  // namespace

CBuddyPanelDlg::CBuddyPanelDlg(QWidget* parent) : QWidget(parent), CMsgEngine(StartOfThisRun())
{
    m_shell = GetBuddyPanelLinks().shell;
    // A dialog paints its face: the folder bar under it paints only captions.
    setAutoFillBackground(true);
    SetPort(this);
    RegisterCommands();
    Shell().SetSettings(m_pSettings);
    // The settings load has filled the group rooms: a member of any takes the group packets.
    if (Shell().HasGroupRooms()) m_pMsgManager->JoinGroupAddr();
    if (const auto& made = GetBuddyPanelLinks().made) made(*this);
}

CBuddyPanelDlg::CBuddyPanelDlg(WithoutEngine, QWidget* parent) : QWidget(parent), CMsgEngine(WithoutEngine{})
{
    m_shell = GetBuddyPanelLinks().shell;
    setAutoFillBackground(true);
    SetPort(this);
    RegisterCommands();
    if (const auto& made = GetBuddyPanelLinks().made) made(*this);
}

CBuddyPanelDlg::~CBuddyPanelDlg()
{
    // The engine closes while the windows it reports to are still whole.
    DestroyWindow();
    OnDestroy();
    SetPort(nullptr);
    if (const auto& going = GetBuddyPanelLinks().going) going(*this);
    if (g_pBuddyPanel == this) g_pBuddyPanel = nullptr;
}

LRESULT CBuddyPanelDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_CREATE:
            g_pBuddyPanel = this;
            break;
        case WM_DESTROY: {
            if (g_pBuddyPanel == this) g_pBuddyPanel = nullptr;
            CSettings* settings = m_pSettings;
            const LRESULT result = CMsgEngine::WindowProc(message, wParam, lParam);
            if (Shell().Settings() == settings && m_pSettings == nullptr) Shell().SetSettings(nullptr);
            return result;
        }
        case WM_COMMAND:
            if (m_commands.Run(static_cast<UINT>(wParam & 0xFFFF))) return 0;
            break;
        case WM_FOLDERBAR_CAPTION_CLICK:
            OnFolderActivated(wParam, lParam);
            return 0;
        case WM_TOOLSTRIP_CLICKED:
            OnToolStripClicked(wParam);
            return 0;
        case WM_REMOTE_ASSIST_ENDED:
            OnRemoteAssistEnded(reinterpret_cast<const DWORD*>(wParam));
            return 0;
        default:
            break;
    }
    return CMsgEngine::WindowProc(message, wParam, lParam);
}

ShellServices& CBuddyPanelDlg::Shell() const
{
    return m_shell != nullptr ? *m_shell : NoShell();
}

void CBuddyPanelDlg::RegisterCommands()
{
    RegisterPluginCommands();
    RegisterBuddyCommands();
    RegisterRecentContactCommands();
    RegisterSkinSchemeCommands();
    RegisterAppearanceCommands();
}

BOOL CBuddyPanelDlg::OnInitDialog()
{
    StartTimers();
    CreateViews();
    CreateToolStrip();
    LayOutViews(width(), height());
    CreateNoticePopup();
    StartHeldDump(*this);
    if (const auto& started = GetBuddyPanelLinks().started) started(*this);
    return TRUE;
}

void CBuddyPanelDlg::DumpHostListSoon()
{
    // One write for a burst of changes: an entry storm would otherwise rewrite the file per buddy.
    if (m_bHostListDumpDue || !HostListDumpWanted()) return;
    m_bHostListDumpDue = true;
    QTimer::singleShot(kHostListDumpDelayMs, this, [this] {
        m_bHostListDumpDue = false;
        WriteHostListDump(m_buddyList);
        WriteBuddyViewDump(DescribeBuddyView());
    });
}

CChatDlg* CBuddyPanelDlg::OpenChatWith(BuddyRecord* buddy)
{
    if (buddy == nullptr) return nullptr;
    CChatDlg* chat = Shell().OpenChatWindow(buddy, ChatShowMode::kBringToFront);
    if (chat == nullptr) return nullptr;
    chat->Attach(ChatContext());
    DequeuePendingWindow(chat, TRUE, TRUE);
    return chat;
}
