// The settings dialog as the buddy panel opens it, and what its pages may do to the running program.
#include "mainwnd/shell_services.h"
#include "chat/multi_chat_dlg.h"
#include "common/app_paths.h"
#include "common/data_folders.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"
#include "mainwnd/memo_name_dlg.h"
#include "net/buddy_identity.h"
#include "net/mark_move_offers.h"
#include "net/msg_engine.h"
#include "platform/message_box.h"
#include "settingsui/settings_dlg.h"
#include "transfer/my_shares_dlg.h"

void CBuddyPanelDlg::OnSettingsButton()
{
    if (m_engine.Settings() == nullptr) return;
    if (m_pSettingsDlg == nullptr) {
        m_pSettingsDlg = new CSettingsDlg;
        Shell().RegisterOpacityWindow(OpacityKind::kOther, m_pSettingsDlg);
        // OK and Cancel end the dialog; the next press makes a fresh one that starts at the first page.
        m_pSettingsDlg->m_onClosed = [this] {
            if (m_pSettingsDlg != nullptr) m_pSettingsDlg->deleteLater();
            m_pSettingsDlg = nullptr;
        };
    }
    m_pSettingsDlg->Open(m_engine.EditSettings(), SettingsLinksOfPanel());
}

void CBuddyPanelDlg::OnMyShares()
{
    if (m_engine.Settings() == nullptr) return;
    // The settings dialog, when it is open, owns it so that it comes up in front of it.
    QWidget* owner = m_pSettingsDlg != nullptr && m_pSettingsDlg->isVisible() ? static_cast<QWidget*>(m_pSettingsDlg.data())
                                                                              : static_cast<QWidget*>(this);
    CMySharesDlg dialog(m_engine.EditSettings(), owner);
    dialog.DoModal();
}

void CBuddyPanelDlg::DestroySettingsDialog()
{
    delete m_pSettingsDlg.data();
    m_pSettingsDlg = nullptr;
}

SettingsDlgLinks CBuddyPanelDlg::SettingsLinksOfPanel()
{
    SettingsDlgLinks links;
    links.refreshBuddyList = [this] { SendMessage(WM_COMMAND, ID_REFRESH_BUTTON); };
    links.redrawBuddyTree = [this] {
        if (m_tree != nullptr) m_tree->viewport()->update();
    };
    links.rebuildListColumns = [this] {
        if (m_list == nullptr || m_engine.Settings() == nullptr) return;
        m_list->setRowCount(0);
        m_list->setColumnCount(0);
        m_list->SetColumns(m_engine.Settings()->ListColStryle_STR);
        if (m_engine.Settings()->MembersShowMode == 0) RefillList();
        if (CMultiChatDlg* multi = Shell().MultiChat()) multi->RebuildUserColumns();
    };
    links.reloadTrayIcons = [this] {
        if (m_pMainDlg == nullptr) return;
        // An unread message keeps its blinking icon; the status icon comes back after it.
        const BOOL show = m_pendingWindows.empty();
        m_pMainDlg->Tray().UpdateStatusIcon(TRUE, show, TRUE);
    };
    links.reregisterHotKey = [this](int pair) {
        if (m_pMainDlg != nullptr) m_pMainDlg->ReregisterHotKey(pair);
    };
    links.setAutoRefreshTimer = [this](int minutes) { m_engine.RearmAutoRefresh(minutes); };
    links.setIdleCheck = [this](bool on) {
        if (m_pMainDlg != nullptr) m_pMainDlg->SetIdleCheck(on);
    };
    links.regroupBuddyView = [this] { RefillBuddyView(FALSE); };
    links.shrinkEnlargedTreeRow = [this] {
        if (m_tree == nullptr || m_tree->m_hEnlargedRow == nullptr) return;
        m_tree->SetItemIntegral(m_tree->m_hEnlargedRow, 1);
        m_tree->m_hEnlargedRow = nullptr;
        m_tree->viewport()->update();
    };
    links.listColumnWidths = [this] {
        std::vector<int> widths;
        for (int field = 0; field < 6; ++field) {
            const int column = m_list != nullptr ? m_list->ColumnOfField(field) : -1;
            widths.push_back(column >= 0 ? m_list->columnWidth(column) : -1);
        }
        return widths;
    };
    links.peerGroupNames = [this] {
        std::vector<std::string> names;
        for (int i = 0; i < m_engine.Hosts().GetCount(); ++i)
            names.emplace_back(FixedFieldText(m_engine.Hosts().GetAt(i)->peerGroup));
        return names;
    };
    links.editMemoName = [this](std::string& memoName, std::string& info) {
        CMemoNameDlg dialog(m_pSettingsDlg);
        dialog.m_strOldName = dialog.m_strMemoName = memoName;
        dialog.m_strInfo = info;
        if (dialog.DoModal() != IDOK) return false;
        memoName = dialog.m_strMemoName;
        info = dialog.m_strInfo;
        return true;
    };
    links.hostBuddyText = [this](const std::string& identity) {
        for (int i = 0; i < m_engine.Hosts().GetCount(); ++i) {
            const BuddyRecord* buddy = m_engine.Hosts().GetAt(i);
            if (buddy != nullptr && identity == FixedFieldText(buddy->identity))
                return std::string(FixedFieldText(buddy->displayName)) + "(" +
                       std::string(FixedFieldText(buddy->hostName)) + ")";
        }
        return std::string();
    };
    links.reapplyMemoToBuddyView = [this] { ShowMemoDataAnew(); };
    if (m_pMainDlg != nullptr) {
        links.plugins = m_pMainDlg->PluginLinks();
        links.pluginFolder = m_pMainDlg->PluginFolderText();
    }
    links.exportMemoGroups = [this] {
        if (m_pMainDlg != nullptr) m_pMainDlg->SendMessage(WM_COMMAND, ID_EXPORT_MEMO_GROUPS);
    };
    links.importMemoGroups = [this] {
        if (m_pMainDlg != nullptr) m_pMainDlg->SendMessage(WM_COMMAND, ID_IMPORT_MEMO_GROUPS);
    };
    links.createDataFolders = [](const std::string& folder) { CreateDataFolders(folder); };
    links.openMyShares = [this] { OnMyShares(); };
    links.localMode = GetAppPaths().localMode;
    return links;
}

void CBuddyPanelDlg::MoveMarks(const std::string& link)
{
    bool moved = false, stale = false;
    for (const auto& [identity, hostKey] : ReadMarkMoveLink(link)) {
        // The whole offer is shown before anything moves (the notice has room for its start only); a
        // claimant whose key is not the one the buddy gave may be anyone: the user is asked once more.
        const std::string offer = Engine().MarkMoveOffer(identity, hostKey);
        if (offer.empty()) {
            stale = true;
            continue;
        }
        if (MessageBox(GetSafeHwnd(), offer + "\n\n把标记移动过去吗?", "移动好友的标记", MB_YESNO | MB_ICONQUESTION) != IDYES)
            continue;
        const std::optional<MoveFacts> facts = Engine().MarkMoveFacts(identity, hostKey);
        if (facts && facts->Alarming() &&
            MessageBox(GetSafeHwnd(),
                       "自称" + AsBuddy(MarkedNameOf(*m_engine.Settings(), identity)) +
                           "的主机给出的公钥与他上次给的不同（或没有给出），它可能不是他本人。\n仍要把标记移"
                           "动过去吗?",
                       "移动好友的标记", MB_YESNO | MB_ICONWARNING) != IDYES)
            continue;
        (Engine().MoveMarkTo(identity, hostKey) ? moved : stale) = true;
    }
    if (moved) ShowMemoDataAnew();
    if (stale) TellBriefly("好友可能换了地址", "该主机已离开，或有别的主机也自称是这位好友：未移动。");
}

void CBuddyPanelDlg::ShowMemoDataAnew()
{
    if (m_engine.Settings() == nullptr) return;
    const DWORD localAddress = m_engine.Local().address;
    for (int i = 0; i < m_engine.Hosts().GetCount(); ++i) {
        BuddyRecord* buddy = m_engine.Hosts().GetAt(i);
        if (buddy == nullptr || buddy->identity[0] == '\0') continue;
        if (buddy->announcedNickname[0] != '\0')
            CopyStringN(buddy->displayName, buddy->announcedNickname, sizeof buddy->displayName);
        CopyStringN(buddy->localGroup, kMyFriendsGroup, sizeof buddy->localGroup);
        ApplyMemoNamesAndGroups(*buddy, *m_engine.Settings(), buddy->optionBits, buddy->announcedNickname,
                                localAddress);
    }
    RefillBuddyView(TRUE);
}
