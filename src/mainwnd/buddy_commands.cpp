// The panel's commands on single buddies and their rows of the panel's command table: open a chat,
// give a memo name and memo information, re-label a buddy, and the view-style commands.
#include "mainwnd/buddy_commands.h"

#include "chat/chat_dlg.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/file_send_target.h"
#include "mainwnd/memo_name_dlg.h"
#include "mainwnd/memo_users_dlg.h"
#include "mainwnd/recent_contacts.h"
#include "mainwnd/shell_services.h"
#include "net/buddy_identity.h"
#include "net/buddy_list.h"
#include "net/host_display_text.h"
#include "net/msg_engine.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QItemSelectionModel>

#include <set>

// Gathers the buddies of the selected rows from top to bottom, so front() is the topmost one. The
// selection model reports cells, not rows: a selected row of five columns gives five indexes, and
// the set folds them into one. Rows without item data are skipped.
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

// Fills the command table that OnBuddyCommand runs and BuddyCommandState asks. An entry pairs a
// handler with, where its state can vary, a function giving whether it is enabled and whether it
// is checked. The lambdas hold this, so the table must not be used after the panel is gone.
void CBuddyPanelDlg::RegisterBuddyCommands()
{
    const CommandTable::Update treeOnly = [this](UINT) { return CommandState{ShowsTree(), false}; };
    const CommandTable::Update withSettings = [this](UINT) {
        return CommandState{m_engine.Settings() != nullptr, false};
    };
    // The buttons' commands, which the panel's menus do not offer.
    const CommandTable::Update notInMenus = [](UINT) { return CommandState{false, false}; };
    // Turns a member function without parameters into a table handler that ignores the command id.
    const auto run = [this](void (CBuddyPanelDlg::*handler)()) { return [this, handler](UINT) { (this->*handler)(); }; };

    m_commands.Add(ID_MOVE_TO_GROUP_FIRST, ID_MOVE_TO_GROUP_LAST, [this](UINT id) { OnMoveToGroup(id); },
                   [this](UINT id) { return MoveToGroupState(id); });
    m_commands.Add(
        ID_SORT_FIRST, ID_SORT_LAST, [this](UINT id) { OnSortMembers(id); },
        [this](UINT id) -> CommandState {
            // The list can be sorted at any time but shows no check mark, since the stored sort
            // setting belongs to a group of the tree.
            if (!ShowsTree()) return {true, false};
            HTREEITEM caret = m_tree != nullptr ? m_tree->GetCaretItem() : nullptr;
            // In the tree the sort applies to a whole group, so it needs the caret on a header; a
            // buddy row disables it.
            if (caret == nullptr || m_tree->BuddyOfItem(caret) != nullptr) return {false, false};
            const BuddyGroupRecord* group = SortedGroupOfHeader(caret);
            // Only the remainder by 8 names the sort key: settings 2 and 10 both check the entry
            // whose key is 2.
            return {true, group != nullptr && group->sortSetting % 8 == SortKeyOfCommand(id)};
        });
    m_commands.Add(ID_SEND_MESSAGE, 0, run(&CBuddyPanelDlg::OnSendMessage), [this](UINT) -> CommandState {
        // The list needs a selected buddy, while in the tree a caret on any row will do, a group
        // header included.
        if (!ShowsTree()) return {!SelectedListBuddies().empty(), false};
        return {m_tree != nullptr && m_tree->GetCaretItem() != nullptr, false};
    });
    m_commands.Add(ID_MULTI_SEND, 0, run(&CBuddyPanelDlg::OnMultiSendButton));
    m_commands.Add(ID_CHANGE_BUDDY_NAME, 0, run(&CBuddyPanelDlg::OnChangeBuddyName), [this](UINT) {
        const BuddyRecord* buddy = NamedBuddy();
        // A memo name is stored under the buddy's identity, so a buddy without one cannot be given
        // a name.
        return CommandState{buddy != nullptr && buddy->identity[0] != '\0', false};
    });
    m_commands.Add(ID_LIST_STYLE, 0, run(&CBuddyPanelDlg::OnListStyle), [this](UINT) {
        return CommandState{true, !ShowsTree()};
    });
    m_commands.Add(ID_TREE_STYLE, 0, run(&CBuddyPanelDlg::OnTreeStyle), [this](UINT) {
        return CommandState{true, ShowsTree()};
    });
    m_commands.Add(ID_NEW_GROUP, 0, run(&CBuddyPanelDlg::OnNewGroup));
    m_commands.Add(ID_MANAGE_GROUPS, 0, run(&CBuddyPanelDlg::OnManageGroups));
    m_commands.Add(ID_RENAME_GROUP, 0, run(&CBuddyPanelDlg::OnRenameGroup), [this](UINT) -> CommandState {
        HTREEITEM caret = m_tree != nullptr ? m_tree->GetCaretItem() : nullptr;
        if (!ShowsTree() ||
            (!CBuddyTreeCtrl::IsOwnGroupHeader(caret) && !CBuddyTreeCtrl::IsAutoGroupHeader(caret)))
            return {false, false};
        const std::string name = GroupNameOfHeader(caret->text);
        // These two groups cannot be renamed, whichever kind of header carries their name.
        return {name != kMyFriendsGroup && name != kBlackListGroup, false};
    });
    m_commands.Add(ID_COLLAPSE_ALL_GROUPS, 0, run(&CBuddyPanelDlg::OnCollapseAllGroups), treeOnly);
    m_commands.Add(ID_EXPAND_ALL_GROUPS, 0, run(&CBuddyPanelDlg::OnExpandAllGroups), treeOnly);
    m_commands.Add(ID_MEMO_USERS, 0, run(&CBuddyPanelDlg::OnMemoUsers));
    m_commands.Add(ID_SHARE_SETTINGS, 0, run(&CBuddyPanelDlg::OnMyShares), withSettings);
    m_commands.Add(ID_REFRESH, 0, run(&CBuddyPanelDlg::PostRefresh));
    m_commands.Add(ID_SEARCH, 0, run(&CBuddyPanelDlg::OnSearchButton));
    m_commands.Add(ID_SETTINGS, 0, run(&CBuddyPanelDlg::OnSettingsButton), withSettings);
    m_commands.Add(ID_SETTINGS_BUTTON, 0, run(&CBuddyPanelDlg::OnSettingsButton), notInMenus);
    m_commands.Add(ID_REFRESH_BUTTON, 0, run(&CBuddyPanelDlg::PostRefresh), notInMenus);
    m_commands.Add(ID_HELP_BUTTON, 0, run(&CBuddyPanelDlg::OnHelpButton), notInMenus);
    // One range serves both commands, which works because their ids are neighbours; the id tells
    // the handler whether a folder is to be sent.
    m_commands.Add(ID_SEND_FILES, ID_SEND_FOLDER, [this](UINT id) { OnSendFiles(id == ID_SEND_FOLDER); }, [this](UINT) {
        return CommandState{FileSendTargetOfPanel(*this).kind != FileSendTarget::kNone, false};
    });
    m_commands.Add(ID_FILE_MONITOR, 0, [this](UINT) { Shell().ShowTransferMonitor(); });
    m_commands.Add(ID_ALL_CHAT_LOGS, 0, [this](UINT) { Shell().OpenChatLogViewer(); });
    m_commands.Add(ID_ADD_SUBNET_BUDDIES, 0, [this](UINT) { Shell().OpenSubnetIpEditor(); }, withSettings);
}

BOOL CBuddyPanelDlg::OnBuddyCommand(UINT id)
{
    return m_commands.Run(id);
}

CommandState CBuddyPanelDlg::BuddyCommandState(UINT id)
{
    return m_commands.StateOf(id);
}

// Gives the state of one move-to-group entry: enabled when the current row can be moved, checked
// when the entry names the group it is in now. The tree goes by its caret row, the list by its
// topmost selected buddy, even when several are selected.
CommandState CBuddyPanelDlg::MoveToGroupState(UINT id)
{
    if (m_engine.Settings() == nullptr) return {false, false};
    const bool tree = ShowsTree();
    HTREEITEM caret = m_tree != nullptr ? m_tree->GetCaretItem() : nullptr;
    // The id's offset is the index into MemberGroups: 0xB002 stands for MemberGroups[2]. An offset
    // past the last group leaves the name empty.
    const std::size_t position = id - ID_MOVE_TO_GROUP_FIRST;
    const std::string name =
        position < m_engine.Settings()->MemberGroups.size()
            ? std::string(FixedFieldText(m_engine.Settings()->MemberGroups[position].name))
            : std::string();
    if (tree && caret == nullptr) return {false, false};
    if (tree && CBuddyTreeCtrl::IsOwnGroupHeader(caret)) return {false, false};
    // An automatic group's header can be moved as a whole, and its check mark goes to
    // kMyFriendsGroup.
    if (tree && CBuddyTreeCtrl::IsAutoGroupHeader(caret)) return {true, name == kMyFriendsGroup};
    // No null test of m_tree is needed: without a tree the caret would be null, and that case has
    // already returned.
    BuddyRecord* buddy = tree ? m_tree->BuddyOfItem(caret) : nullptr;
    if (!tree) {
        const std::vector<BuddyRecord*> selected = SelectedListBuddies();
        buddy = selected.empty() ? nullptr : selected.front();
    }
    // A buddy without an identity or a local group cannot be moved from here.
    if (buddy == nullptr || buddy->identity[0] == '\0' || buddy->localGroup[0] == '\0') return {false, false};
    return {true, name == FixedFieldText(buddy->localGroup)};
}

// Picks the one buddy that naming applies to: the topmost selected row of the list, or the tree's
// caret row. Null when there is none, which the callers must expect.
BuddyRecord* CBuddyPanelDlg::NamedBuddy()
{
    if (!ShowsTree()) {
        const std::vector<BuddyRecord*> selected = SelectedListBuddies();
        return selected.empty() ? nullptr : selected.front();
    }
    return m_tree != nullptr ? m_tree->BuddyOfItem(m_tree->GetCaretItem()) : nullptr;
}

void CBuddyPanelDlg::OnSendMessage()
{
    if (m_engine.Settings() == nullptr) return;
    // The panel's selection decides the window: one buddy opens a chat, several recipients a
    // multi-chat, and any other kind does nothing.
    const FileSendTarget target = MessageTargetOfPanel(*this);
    if (target.kind == FileSendTarget::kOneBuddy)
        OpenChatWith(target.buddy);
    else if (target.kind == FileSendTarget::kMultiChat)
        OpenMultiChatFor(*this, target);
}

void CBuddyPanelDlg::OnMultiSendButton()
{
    // Passes a default target instead of asking MessageTargetOfPanel, as OnSendMessage does.
    OpenMultiChatFor(*this, {});
}

void CBuddyPanelDlg::OnChangeBuddyName()
{
    EditMemoName(NamedBuddy());
}

// Lets the user edit a buddy's memo name and memo information, both stored under its identity. On
// OK the name goes into the settings and the record first, then the labels are refreshed, and the
// information is stored last. Cancelling changes neither.
void CBuddyPanelDlg::EditMemoName(BuddyRecord* buddy)
{
    if (m_engine.Settings() == nullptr || buddy == nullptr) return;
    // Copied out of the record, because it is still the key after the record has been released.
    const std::string identity(FixedFieldText(buddy->identity));
    CMemoNameDlg dialog(this);
    dialog.m_strOldName = std::string(FixedFieldText(buddy->displayName));
    dialog.m_strMemoName = dialog.m_strOldName;
    if (const auto info = m_engine.Settings()->memoUsesInfos.find(identity);
        info != m_engine.Settings()->memoUsesInfos.end())
        dialog.m_strInfo = info->second;
    // The buddy may leave while the dialog is open: the record is held until the dialog is done.
    RetainBuddy(buddy);
    const int answer = dialog.DoModal();
    // Asked after the dialog, as the buddy may have left meanwhile. A buddy no longer listed still
    // gets its memo name stored, but no labels are redrawn for it.
    const bool online = m_engine.Hosts().Find(kNameIndex, buddy) == buddy;
    bool markMoved = false;
    // The settings are tested again because other code can run while the modal dialog is open.
    if (answer == IDOK && m_engine.Settings() != nullptr) {
        if (!dialog.m_strMemoName.empty()) {
            // Must be read before MarkHostAt changes the mark, or the host that held it could no
            // longer be found.
            const MemoPlace before = MemoPlaceOf(*m_engine.Settings(), identity);
            m_engine.EditSettings()->memoNickNames[identity] = dialog.m_strMemoName;
            // The user's word: this host at its address and port.
            MarkHostAt(*buddy, identity, *m_engine.EditSettings());
            // Naming a claimant moves the mark to it: the host listed where it held shows its own name
            // and group at once.
            if (BuddyRecord* left = ListedAnnouncing(m_engine.Hosts(), before.address, before.port, identity);
                left != nullptr && left != buddy)
                markMoved = true;
            CopyStringN(buddy->displayName, dialog.m_strMemoName.c_str(), sizeof buddy->displayName);
        } else {
            // An emptied name removes the memo, and the buddy shows the nickname it announces
            // again.
            m_engine.EditSettings()->memoNickNames.erase(identity);
            CopyStringN(buddy->displayName, buddy->announcedNickname, sizeof buddy->displayName);
        }
        if (online) UpdateBuddyLabels(buddy);
    }
    // The last use of the record; what follows works with the copied identity alone.
    ReleaseBuddy(buddy);
    if (markMoved) ShowMemoDataAnew();
    if (answer != IDOK || m_engine.Settings() == nullptr) return;
    // Information without content removes the entry instead of storing a blank one.
    if (MemoInfoHasContent(dialog.m_strInfo))
        m_engine.EditSettings()->memoUsesInfos[identity] = dialog.m_strInfo;
    else
        m_engine.EditSettings()->memoUsesInfos.erase(identity);
}

// Carries a changed display name to wherever the buddy is shown: its row in the current view, its
// open chat window and the group views. The settings are saved at the end. The new name must
// already be in the record.
void CBuddyPanelDlg::UpdateBuddyLabels(BuddyRecord* buddy)
{
    if (m_engine.Settings() == nullptr || buddy == nullptr) return;
    if (ShowsTree()) {
        if (m_tree != nullptr) m_tree->RelabelBuddy(buddy);
    } else if (m_list != nullptr) {
        if (const int row = FindListRow(buddy); row >= 0)
            m_list->SetItemText(row, 0, NameWithClaimSign(*buddy, m_engine.Settings()));
    }
    // Looks for an existing window only, so renaming a buddy does not open a chat.
    CChatDlg* chat = Shell().OpenChatWindow(buddy, ChatShowMode::kFindOnly);
    if (chat != nullptr && !chat->m_peers.empty() && chat->m_peers.front() != nullptr) {
        BuddyRecord* peer = chat->m_peers.front();
        // The chat may hold a separate record of the same buddy, which needs the name copied; when
        // it is the same record, the copy would be onto itself.
        if (peer != buddy) CopyStringN(peer->displayName, buddy->displayName, sizeof peer->displayName);
        chat->setWindowTitle(GbkToQString(ChatWindowTitle(*buddy, m_engine.Settings())));
        chat->update();
    }
    m_engine.Port().UpdateBuddyInGroupViews(buddy);
    m_engine.SaveSettings(1, TRUE, FALSE);
}

void CBuddyPanelDlg::OnMemoUsers()
{
    CMemoUsersDlg dialog(this);
    // The dialog works on the live settings and the panel directly, so both are set before it runs
    // and nothing is read back afterwards.
    dialog.m_pSettings = m_engine.EditSettings();
    dialog.m_pBuddyPanel = this;
    dialog.DoModal();
}

void CBuddyPanelDlg::OnListStyle()
{
    // Mode 0 is the list and 1 the tree. Choosing the style already shown returns early, which
    // spares a switch and a save.
    if (m_engine.Settings() == nullptr || m_engine.Settings()->MembersShowMode == 0) return;
    m_engine.EditSettings()->MembersShowMode = 0;
    SwitchViewStyle();
    m_engine.SaveSettings(1, TRUE, FALSE);
}

void CBuddyPanelDlg::OnTreeStyle()
{
    if (ShowsTree()) return;
    // Written before SwitchViewStyle, so that the switch finds the new mode in the settings.
    m_engine.EditSettings()->MembersShowMode = 1;
    SwitchViewStyle();
    m_engine.SaveSettings(1, TRUE, FALSE);
}
