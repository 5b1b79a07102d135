/*
 * Sets up the buddy panel and routes what reaches it. The constructor fills the command table and
 * connects the blink timer; OnInitDialog then makes the views, the tool strip and the notice
 * popup. WindowProc hands commands, folder clicks and strip clicks to their handlers and leaves
 * the rest to the base class. The file also opens chats for the other parts of the panel and paces
 * the host-list dump.
 */
#include "mainwnd/buddy_panel_dlg.h"

#include "chat/chat_dlg.h"
#include "common/settings.h"
#include "controls/notice_popup_dlg.h"
#include "mainwnd/find_buddy_dlg.h"
#include "mainwnd/gfx_out_bar_ctrl.h"
#include "mainwnd/held_dump.h"
#include "mainwnd/host_list_dump.h"
#include "mainwnd/panel_tool_bar.h"
#include "mainwnd/shell_services.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kHostListDumpDelayMs = 100;
// A list of thousands costs its write many times over: the test aid takes at most a tenth of the thread.
constexpr int kHostListDumpCostFactor = 10;

}  // namespace

CBuddyPanelDlg::CBuddyPanelDlg(MsgEngine& engine, ShellServices* shell, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_shell(shell)
{
    // A dialog paints its face: the folder bar under it paints only captions.
    setAutoFillBackground(true);
    RegisterCommands();
    QObject::connect(&m_blinkTimer, &QTimer::timeout, this, [this] { OnBlinkTimer(); });
}

CBuddyPanelDlg::~CBuddyPanelDlg()
{
    // Done here because the panel's members still exist in this body; they are gone by the time
    // the base destructors run.
    DestroyWindow();
}

LRESULT CBuddyPanelDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_COMMAND:
            // Only the low 16 bits are the command: 0x00018008 runs 32776. A command without a row
            // goes on to the base class.
            if (m_commands.Run(static_cast<UINT>(wParam & 0xFFFF))) return 0;
            break;
        case WM_FOLDERBAR_CAPTION_CLICK:
            OnFolderActivated(wParam, lParam);
            return 0;
        case WM_TOOLSTRIP_CLICKED:
            OnToolStripClicked(wParam);
            return 0;
        default:
            break;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

ShellServices& CBuddyPanelDlg::Shell() const
{
    // Callers get a reference either way, so none of them has to test for a missing shell.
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
    CreateViews();
    CreateToolStrip();
    // The layout at the end of CreateViews skips a strip that has not been made, so it is repeated
    // once the strip is there.
    LayOutViews(width(), height());
    CreateNoticePopup();
    StartHeldDump(*this);
    return TRUE;
}

void CBuddyPanelDlg::DumpHostListSoon()
{
    // One write for a burst of changes: an entry storm would otherwise rewrite the file per buddy.
    if (m_bHostListDumpDue || !HostListDumpWanted()) return;
    m_bHostListDumpDue = true;
    // The wait grows with the last write: after 4 ms it stays at 100 ms, after 300 ms it becomes
    // 3000 ms. Before the first write the cost is 0, which gives the minimum.
    const int delayMs = std::max<qint64>(kHostListDumpDelayMs, kHostListDumpCostFactor * m_hostListDumpCostMs);
    // With the panel as context object, a pending shot is dropped if the panel is destroyed first.
    QTimer::singleShot(delayMs, this, [this] {
        // Cleared before the write, so a change arriving from here on can schedule the next dump.
        m_bHostListDumpDue = false;
        QElapsedTimer cost;
        cost.start();
        WriteHostListDump(m_engine.Hosts());
        if (BuddyViewDumpWanted()) WriteBuddyViewDump(DescribeBuddyView());
        m_hostListDumpCostMs = cost.elapsed();
    });
}

CChatDlg* CBuddyPanelDlg::OpenChatWith(BuddyRecord* buddy)
{
    // Null in gives null out, so OnListDblClk and SendDroppedFiles can pass their buddy on
    // untested.
    if (buddy == nullptr) return nullptr;
    CChatDlg* chat = Shell().OpenChatWindow(buddy, ChatShowMode::kBringToFront);
    if (chat == nullptr) return nullptr;
    chat->Attach(m_engine.ChatContext());
    DequeuePendingWindow(chat, TRUE, TRUE);
    return chat;
}
