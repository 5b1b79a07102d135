/*
 * Works out from the panel's selection where files or a message should go, and opens the
 * multi-person window for targets of that kind. The panel functions pick the list or tree rule,
 * and the kind in the result tells which of its fields count. The buddy pointer is borrowed from
 * the selection.
 */
#include "mainwnd/file_send_target.h"

#include "chat/multi_chat_dlg.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/shell_services.h"
#include "net/buddy_record.h"

namespace {

FileSendTarget OneBuddy(BuddyRecord* buddy)
{
    return {.kind = FileSendTarget::kOneBuddy, .buddy = buddy};
}

FileSendTarget Recipients(const std::vector<BuddyRecord*>& buddies)
{
    FileSendTarget target{.kind = FileSendTarget::kMultiChat};
    for (const BuddyRecord* buddy : buddies)
        target.recipients += std::string(FixedFieldText(buddy->identity)) + "#";
    return target;
}

}  // namespace

FileSendTarget FileSendTargetOfList(const std::vector<BuddyRecord*>& selected)
{
    // An empty selection also goes to Recipients and gives a multi-person target with nobody
    // preselected.
    return selected.size() == 1 ? OneBuddy(selected.front()) : Recipients(selected);
}

namespace {

std::vector<BuddyRecord*> SelectedTreeBuddies(CBuddyTreeCtrl& tree)
{
    std::vector<BuddyRecord*> buddies;
    for (HTREEITEM row = tree.GetFirstSelectedItem(); row != nullptr; row = tree.GetNextSelectedItem(row)) {
        // Rows without a buddy, such as group headers, are left out.
        if (BuddyRecord* buddy = tree.BuddyOfItem(row)) buddies.push_back(buddy);
    }
    return buddies;
}

}  // namespace

FileSendTarget FileSendTargetOfTree(CBuddyTreeCtrl& tree)
{
    HTREEITEM caret = tree.GetCaretItem();
    if (tree.GetSelectedCount() < 2) {
        // Neither a selection of several rows nor a caret row: the target stays kNone.
        if (caret == nullptr) return {};
        if (BuddyRecord* buddy = tree.BuddyOfItem(caret)) return OneBuddy(buddy);
        return FileSendTargetOfGroupHeader(caret);
    }
    const std::vector<BuddyRecord*> buddies = SelectedTreeBuddies(tree);
    // Several rows can hold a single buddy, for instance a header and one buddy. The caret then
    // decides: on the buddy it gives that buddy, on the header kNone.
    if (buddies.size() != 1) return Recipients(buddies);
    BuddyRecord* buddy = tree.BuddyOfItem(caret);
    return buddy != nullptr ? OneBuddy(buddy) : FileSendTarget{};
}

FileSendTarget FileSendTargetOfGroupHeader(TreeItem* header)
{
    return {.kind = FileSendTarget::kMultiChat,
            .groupName = GroupNameOfHeader(header->text),
            .automaticGroup = CBuddyTreeCtrl::IsOwnGroupHeader(header) ? 0 : 1};
}

FileSendTarget FileSendTargetOfPanel(CBuddyPanelDlg& panel)
{
    if (!panel.ShowsTree()) return FileSendTargetOfList(panel.SelectedListBuddies());
    return panel.m_tree != nullptr ? FileSendTargetOfTree(*panel.m_tree) : FileSendTarget{};
}

FileSendTarget MessageTargetOfPanel(CBuddyPanelDlg& panel)
{
    // The list rule is used on the tree's selection here, so a header selected with one buddy
    // gives that buddy even when the header has the caret.
    if (panel.ShowsTree() && panel.m_tree != nullptr && panel.m_tree->GetSelectedCount() >= 2)
        return FileSendTargetOfList(SelectedTreeBuddies(*panel.m_tree));
    return FileSendTargetOfPanel(panel);
}

CMultiChatDlg* OpenMultiChatFor(CBuddyPanelDlg& panel, const FileSendTarget& target)
{
    // Targets built here fill in either the group name or the recipients, never both.
    return panel.Shell().OpenMultiChat(0, target.groupName, target.automaticGroup, target.recipients);
}

void SendFilesInMultiChat(CBuddyPanelDlg& panel, const FileSendTarget& target, const std::vector<DroppedFile>& files)
{
    CMultiChatDlg* multi = OpenMultiChatFor(panel, target);
    // Without a window the files are not queued anywhere.
    if (multi == nullptr) return;
    multi->QueueSendFiles(files);
    multi->AddFilesToList();
}
