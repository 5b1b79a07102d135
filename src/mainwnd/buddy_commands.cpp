// The panel's commands on single buddies and its command route for the buddy menus: open a chat,
// give a memo name and memo information, re-label a buddy, and the view-style commands.
#include "mainwnd/buddy_commands.h"
#include "mainwnd/file_send_target.h"

#include "chat/chat_dlg.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/memo_name_dlg.h"
#include "mainwnd/memo_users_dlg.h"
#include "app/messenger_app.h"
#include "net/host_display_text.h"
#include "mainwnd/recent_contacts.h"
#include "net/buddy_list.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QItemSelectionModel>

#include <set>

namespace {

bool IsTreeStyle(const CSettings* settings)
{
    return settings == nullptr || settings->MembersShowMode != 0;
}

}  // namespace

std::vector<BuddyRecord*> CBuddyPanelDlg::SelectedListBuddies() const
{
    std::vector<BuddyRecord*> buddies;
    if (m_list == nullptr) return buddies;
    std::set<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    for (const int row : rows)
        if (auto* buddy = reinterpret_cast<BuddyRecord*>(m_list->GetItemData(row))) buddies.push_back(buddy);
    return buddies;
}

BOOL CBuddyPanelDlg::OnBuddyCommand(UINT id)
{
    if (IsMoveToGroupCommand(id)) {
        OnMoveToGroup(id);
        return TRUE;
    }
    if (id >= ID_SORT_FIRST && id <= ID_SORT_LAST) {
        OnSortMembers(id);
        return TRUE;
    }
    static const struct {
        UINT id;
        void (CBuddyPanelDlg::*handler)();
    } kCommands[] = {
        {ID_SEND_MESSAGE, &CBuddyPanelDlg::OnSendMessage},
        {ID_MULTI_SEND, &CBuddyPanelDlg::OnMultiSendButton},
        {ID_CHANGE_BUDDY_NAME, &CBuddyPanelDlg::OnChangeBuddyName},
        {ID_LIST_STYLE, &CBuddyPanelDlg::OnListStyle},
        {ID_TREE_STYLE, &CBuddyPanelDlg::OnTreeStyle},
        {ID_NEW_GROUP, &CBuddyPanelDlg::OnNewGroup},
        {ID_MANAGE_GROUPS, &CBuddyPanelDlg::OnManageGroups},
        {ID_RENAME_GROUP, &CBuddyPanelDlg::OnRenameGroup},
        {ID_COLLAPSE_ALL_GROUPS, &CBuddyPanelDlg::OnCollapseAllGroups},
        {ID_EXPAND_ALL_GROUPS, &CBuddyPanelDlg::OnExpandAllGroups},
        {ID_MEMO_USERS, &CBuddyPanelDlg::OnMemoUsers},
        {ID_REFRESH, &CBuddyPanelDlg::PostRefresh},
        {ID_SEARCH, &CBuddyPanelDlg::OnSearchButton},
        {ID_SETTINGS, &CBuddyPanelDlg::OnSettingsButton},
        {ID_SETTINGS_BUTTON, &CBuddyPanelDlg::OnSettingsButton},
        {ID_REFRESH_BUTTON, &CBuddyPanelDlg::PostRefresh},
    };
    for (const auto& command : kCommands) {
        if (command.id != id) continue;
        (this->*command.handler)();
        return TRUE;
    }
    switch (id) {
        case ID_SEND_FILES:
        case ID_SEND_FOLDER:
            OnSendFiles(id == ID_SEND_FOLDER);
            return TRUE;
        case ID_FILE_MONITOR:
            if (CMessengerApp::Current() != nullptr) CMessengerApp::Current()->ShowTransferMonitor();
            return TRUE;
        case ID_ADD_SUBNET_BUDDIES:
            if (CMessengerApp::Current() != nullptr) CMessengerApp::Current()->OpenSubnetIpEditor();
            return TRUE;
        default:
            break;
    }
    return FALSE;
}

CommandState CBuddyPanelDlg::BuddyCommandState(UINT id)
{
    const bool tree = IsTreeStyle(m_pSettings);
    HTREEITEM caret = m_tree != nullptr ? m_tree->GetCaretItem() : nullptr;
    if (IsMoveToGroupCommand(id)) {
        if (m_pSettings == nullptr) return {false, false};
        const std::size_t position = id - ID_MOVE_TO_GROUP_FIRST;
        const std::string name = position < m_pSettings->MemberGroups.size()
                                     ? std::string(FixedFieldText(m_pSettings->MemberGroups[position].name))
                                     : std::string();
        if (tree && caret == nullptr) return {false, false};
        if (tree && CBuddyTreeCtrl::IsOwnGroupHeader(caret)) return {false, false};
        if (tree && CBuddyTreeCtrl::IsAutoGroupHeader(caret)) return {true, name == kMyFriendsGroup};
        BuddyRecord* buddy = tree ? m_tree->BuddyOfItem(caret) : nullptr;
        if (!tree) {
            const std::vector<BuddyRecord*> selected = SelectedListBuddies();
            buddy = selected.empty() ? nullptr : selected.front();
        }
        if (buddy == nullptr || buddy->identity[0] == '\0' || buddy->localGroup[0] == '\0')
            return {false, false};
        return {true, name == FixedFieldText(buddy->localGroup)};
    }
    if (id >= ID_SORT_FIRST && id <= ID_SORT_LAST) {
        if (!tree) return {true, false};
        if (caret == nullptr || m_tree->BuddyOfItem(caret) != nullptr) return {false, false};
        const BuddyGroupRecord* group = SortedGroupOfHeader(caret);
        return {true, group != nullptr && group->sortSetting % 8 == SortKeyOfCommand(id)};
    }
    if (id >= ID_RECENT_CONTACT_FIRST && id < ID_RECENT_CONTACT_FIRST + kRecentContactItems)
        return {true, false};
    switch (id) {
        case ID_SEND_MESSAGE:
            if (!tree) return {!SelectedListBuddies().empty(), false};
            return {caret != nullptr, false};
        case ID_CHANGE_BUDDY_NAME: {
            const BuddyRecord* buddy = NamedBuddy();
            return {buddy != nullptr && buddy->identity[0] != '\0', false};
        }
        case ID_LIST_STYLE:
            return {true, !tree};
        case ID_TREE_STYLE:
            return {true, tree};
        case ID_RENAME_GROUP: {
            if (!tree ||
                (!CBuddyTreeCtrl::IsOwnGroupHeader(caret) && !CBuddyTreeCtrl::IsAutoGroupHeader(caret)))
                return {false, false};
            const std::string name = GroupNameOfHeader(caret->text);
            return {name != kMyFriendsGroup && name != kBlackListGroup, false};
        }
        case ID_COLLAPSE_ALL_GROUPS:
        case ID_EXPAND_ALL_GROUPS:
            return {tree, false};
        case ID_SEND_FILES:
        case ID_SEND_FOLDER:
            return {FileSendTargetOfPanel(*this).kind != FileSendTarget::kNone, false};
        case ID_MULTI_SEND:
        case ID_NEW_GROUP:
        case ID_MANAGE_GROUPS:
        case ID_MEMO_USERS:
        case ID_REFRESH:
        case ID_SEARCH:
        case ID_FILE_MONITOR:
            return {true, false};
        case ID_SETTINGS:
        case ID_ADD_SUBNET_BUDDIES:
            return {m_pSettings != nullptr, false};
        default:
            // The appearance and skin commands of the same menus.
            return OnUpdateAppearanceCommand(id);
    }
}

BuddyRecord* CBuddyPanelDlg::NamedBuddy()
{
    if (!IsTreeStyle(m_pSettings)) {
        const std::vector<BuddyRecord*> selected = SelectedListBuddies();
        return selected.empty() ? nullptr : selected.front();
    }
    return m_tree != nullptr ? m_tree->BuddyOfItem(m_tree->GetCaretItem()) : nullptr;
}

void CBuddyPanelDlg::OnSendMessage()
{
    if (m_pSettings == nullptr) return;
    const FileSendTarget target = MessageTargetOfPanel(*this);
    if (target.kind == FileSendTarget::kOneBuddy)
        OpenChatWith(target.buddy);
    else if (target.kind == FileSendTarget::kMultiChat)
        OpenMultiChatFor(target);
}

void CBuddyPanelDlg::OnMultiSendButton()
{
    OpenMultiChatFor({});
}

void CBuddyPanelDlg::OnChangeBuddyName()
{
    EditMemoName(NamedBuddy());
}

void CBuddyPanelDlg::EditMemoName(BuddyRecord* buddy)
{
    if (m_pSettings == nullptr || buddy == nullptr) return;
    const std::string identity(FixedFieldText(buddy->identity));
    CMemoNameDlg dialog(this);
    dialog.m_strOldName = std::string(FixedFieldText(buddy->displayName));
    dialog.m_strMemoName = dialog.m_strOldName;
    if (const auto info = m_pSettings->memoUsesInfos.find(identity); info != m_pSettings->memoUsesInfos.end())
        dialog.m_strInfo = info->second;
    // The buddy may leave while the dialog is open: the record is held until the dialog is done.
    RetainBuddy(buddy);
    const int answer = dialog.DoModal();
    const bool online = m_buddyList.Find(kNameIndex, buddy) == buddy;
    if (answer == IDOK && m_pSettings != nullptr) {
        if (!dialog.m_strMemoName.empty()) {
            m_pSettings->memoNickNames[identity] = dialog.m_strMemoName;
            CopyStringN(buddy->displayName, dialog.m_strMemoName.c_str(), sizeof buddy->displayName);
        } else {
            m_pSettings->memoNickNames.erase(identity);
            CopyStringN(buddy->displayName, buddy->announcedNickname, sizeof buddy->displayName);
        }
        if (online) UpdateBuddyLabels(buddy);
    }
    ReleaseBuddy(buddy);
    if (answer != IDOK || m_pSettings == nullptr) return;
    if (MemoInfoHasContent(dialog.m_strInfo))
        m_pSettings->memoUsesInfos[identity] = dialog.m_strInfo;
    else
        m_pSettings->memoUsesInfos.erase(identity);
}

void CBuddyPanelDlg::UpdateBuddyLabels(BuddyRecord* buddy)
{
    if (m_pSettings == nullptr || buddy == nullptr) return;
    if (IsTreeStyle(m_pSettings)) {
        if (m_tree != nullptr) m_tree->RelabelBuddy(buddy);
    } else if (m_list != nullptr) {
        if (const int row = FindListRow(buddy); row >= 0)
            m_list->SetItemText(row, 0, std::string(FixedFieldText(buddy->displayName)));
    }
    if (CMessengerApp* app = CMessengerApp::Current()) {
        CChatDlg* chat = app->OpenChatWindow(buddy, ChatShowMode::kFindOnly);
        if (chat != nullptr && !chat->m_peers.empty() && chat->m_peers.front() != nullptr) {
            BuddyRecord* peer = chat->m_peers.front();
            if (peer != buddy) CopyStringN(peer->displayName, buddy->displayName, sizeof peer->displayName);
            chat->setWindowTitle(GbkToQString(ChatWindowTitle(*buddy)));
            chat->update();
        }
    }
    UpdateBuddyInGroupViews(buddy);
    m_pSettings->Save(1, TRUE, FALSE);
}

void CBuddyPanelDlg::OnMemoUsers()
{
    CMemoUsersDlg dialog(this);
    dialog.m_pSettings = m_pSettings;
    dialog.m_pBuddyPanel = this;
    dialog.DoModal();
}

void CBuddyPanelDlg::OnListStyle()
{
    if (m_pSettings == nullptr || m_pSettings->MembersShowMode == 0) return;
    m_pSettings->MembersShowMode = 0;
    SwitchViewStyle();
    m_pSettings->Save(1, TRUE, FALSE);
}

void CBuddyPanelDlg::OnTreeStyle()
{
    if (m_pSettings == nullptr || m_pSettings->MembersShowMode != 0) return;
    m_pSettings->MembersShowMode = 1;
    SwitchViewStyle();
    m_pSettings->Save(1, TRUE, FALSE);
}
