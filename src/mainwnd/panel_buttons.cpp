// The buddy panel's buttons as its tool strip offers them: the strip's click runs the handler of the
// panel button of the same function.
#include "common/settings.h"
#include "controls/user_list_ctrl.h"
#include "desktop/work_area.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/find_buddy_dlg.h"
#include "mainwnd/help_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/panel_tool_bar.h"
#include "mainwnd/recent_contacts.h"
#include "mainwnd/shell_services.h"
#include "mainwnd/tray_menu.h"
#include "net/msg_engine.h"

#include <QCursor>
#include <QMenu>

#include <array>

namespace {

// The panel's buttons in the order of the strip's: refresh, multi-send, recent, find, shares,
// settings, more, help.
constexpr UINT kRefreshButton = ID_REFRESH_BUTTON;
constexpr UINT kMultiSendButton = 1001;
constexpr UINT kRecentButton = 1006;
constexpr UINT kSearchButton = 1003;
constexpr UINT kShareButton = 1007;
constexpr UINT kSettingsButton = ID_SETTINGS_BUTTON;
constexpr UINT kMoreButton = 1098;
constexpr UINT kHelpButton = ID_HELP_BUTTON;
constexpr std::array<UINT, CPanelToolBar::kButtonCount> kStripButtons = {
    kRefreshButton, kMultiSendButton, kRecentButton, kSearchButton,
    kShareButton,   kSettingsButton,  kMoreButton,   kHelpButton,
};
constexpr UINT kToolStripId = 1227;

}  // namespace

void CBuddyPanelDlg::CreateToolStrip()
{
    if (m_toolStrip != nullptr) return;
    m_toolStrip = new CPanelToolBar(this);
    m_toolStrip->Create(0, 0, this, kToolStripId);
    m_toolStrip->SetNotifyWnd(GetSafeHwnd());
    for (int i = 0; i < CPanelToolBar::kButtonCount; ++i)
        m_toolStrip->SetButtonEnabled(i, IsPanelButtonAvailable(kStripButtons[i]) != 0);
    m_toolStrip->show();
    if (m_engine.Settings() != nullptr) m_toolStrip->SetBkColor(m_engine.Settings()->MainBarLeftTopColor);
}

BOOL CBuddyPanelDlg::IsPanelButtonAvailable(UINT buttonId) const
{
    // The public shares window is the application's.
    return buttonId != kShareButton || Shell().CanShowPublicShares() ? TRUE : FALSE;
}

void CBuddyPanelDlg::OnToolStripClicked(WPARAM index)
{
    if (index >= kStripButtons.size()) return;
    switch (kStripButtons[index]) {
        case kRefreshButton:
            PostRefresh();
            break;
        case kMultiSendButton:
            OnMultiSendButton();
            break;
        case kRecentButton:
            OnRecentButton();
            break;
        case kSearchButton:
            OnSearchButton();
            break;
        case kShareButton:
            Shell().ShowPublicShares();
            break;
        case kMoreButton:
            ShowMoreMenu();
            break;
        case kSettingsButton:
            OnSettingsButton();
            break;
        case kHelpButton:
            OnHelpButton();
            break;
        default:
            break;
    }
}

void CBuddyPanelDlg::OnRecentButton()
{
    // The recent contacts, as the tray menu's submenu of that name lists them.
    const std::unique_ptr<QMenu> tray = BuildMenu(TrayMenuEntries());
    QMenu* recent = FindMenuItemByText(tray.get(), "最近联系人");
    if (recent == nullptr) return;
    if (m_engine.Settings() != nullptr) FillRecentContactItems(recent, m_engine.Settings()->LASTPERSON_STR);
    if (m_pMainDlg != nullptr) UpdateMenuStates(recent, [this](UINT id) { return m_pMainDlg->OnUpdateCommand(id); });
    if (QAction* chosen = recent->exec(QCursor::pos())) OnRecentContactCommand(chosen->data().toUInt());
}

void CBuddyPanelDlg::OnSearchButton()
{
    if (m_pFindDlg == nullptr) {
        // A window of its own, not kept above the main window; placed once, then left where the user puts it.
        m_pFindDlg = std::make_unique<CFindBuddyDlg>();
        const QRect work = PrimaryWorkArea();
        const QSize size = m_pFindDlg->frameGeometry().size();
        m_pFindDlg->move(work.right() + 1 - size.width() - 25, work.top() + work.height() / 2);
    }
    if (m_engine.Settings() != nullptr) m_pFindDlg->m_nMode = m_engine.Settings()->MembersShowMode;
    m_pFindDlg->m_pList = m_list;
    m_pFindDlg->m_pTree = m_tree;
    m_pFindDlg->ShowInFront();
}

void CBuddyPanelDlg::OnHelpButton()
{
    ShowHelpDialog(this, m_engine.Settings());
}
