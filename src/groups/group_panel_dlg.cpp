/*
 * Shows the held groups and their online members as a tree and turns clicks on it into group
 * commands. The store stays the source of truth: the tree asks it for names and unread counts
 * through a callback, and a selected row counts only while its group is held there. Member rows
 * come from matching the stored memberships against the host list. Menu choices arrive as window
 * messages in WindowProc, while the group commands change rows through the GroupTreeView
 * overrides, which pass straight to the tree.
 */
#include "groups/group_panel_dlg.h"

#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "groups/group_store.h"
#include "groups/group_tree_rows.h"
#include "net/buddy_list.h"

#include <QResizeEvent>

namespace {

constexpr int kTreeId = 1190;

}  // namespace

CGroupPanelDlg::CGroupPanelDlg(GroupPanelLinks links, QWidget* parent)
    : QWidget(parent), m_tree(this), m_links(std::move(links))
{
    m_tree.setObjectName(QString::number(kTreeId));
    // The tree looks a group up by id whenever it needs the texts, so it needs no copy that could
    // go stale. The outputs are written only when the group is found.
    m_tree.m_findGroup = [this](DWORD groupId, std::string* name, int* unread) -> BOOL {
        const GroupStore* groups = Groups();
        const GroupRecord* record = groups != nullptr ? groups->Find(groupId) : nullptr;
        if (record == nullptr) return FALSE;
        *name = RecordText(record->name);
        *unread = record->unreadCount;
        return TRUE;
    };
    // The handlers take no item from the signals; they read the tree's current item themselves.
    connect(&m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { OnTreeDblClk(); });
    connect(&m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnTreeSelChanged(); });
    connect(&m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) { OnTreeRClick(point); });
}

CGroupPanelDlg::~CGroupPanelDlg()
{
    // Done here, while the tree, the links and this class's WindowProc still exist; in a base
    // destructor they would be gone.
    DestroyWindow();
}

BOOL CGroupPanelDlg::OnInitDialog()
{
    CreateWindowHandle();
    const ImageList* images = AppHeadImages(FALSE);
    // The size must exceed the index for that image to exist. Without it the groups are still
    // listed below, only the create entry is left out.
    if (images != nullptr && images->size() > kCreateGroupImage) {
        m_tree.SetImageList(images);
        m_tree.InsertCreateItem();
    }
    if (const GroupStore* groups = Groups()) {
        for (const GroupRecord& record : groups->m_records) {
            // The group's row goes in before its members, which are placed under it.
            m_tree.InsertGroupItem(RecordText(record.name), record.id);
            AddOnlineMembers(record.id);
        }
    }
    return TRUE;
}

LRESULT CGroupPanelDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_COMMAND:
            // The command id is the low word: 0x000180AF gives 0x80AF, which is 32943,
            // ID_GROUP_OPEN.
            OnCommand(static_cast<UINT>(wParam & 0xFFFF));
            return 0;
        case WM_RESTORE_MAIN_WIDTH:
            OnRestoreMainWidth(wParam);
            return 0;
        default:
            return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

void CGroupPanelDlg::resizeEvent(QResizeEvent* event)
{
    m_tree.setGeometry(0, 0, event->size().width(), event->size().height());
}

// Does not look at what the node already holds, so the callers in this class use it on a newly
// inserted group or an empty node.
void CGroupPanelDlg::AddOnlineMembers(DWORD groupId)
{
    const GroupStore* groups = Groups();
    if (!m_links.engine || groups == nullptr) return;
    const std::string idText = GroupIdText(groupId);
    const CBuddyList& hosts = m_links.engine->hosts;
    for (const auto& [key, value] : groups->m_memberships) {
        // A membership's value is the group's id text, and its key is that text followed by the
        // member's key. For the id text "77", the key "77abc" with the value "77" gives the member
        // "abc"; a key of just "77" names nobody and is skipped.
        if (TrimRightWhiteSpace(value) != idText || key.size() <= idText.size()) continue;
        const std::string_view memberKey = std::string_view(key).substr(idText.size());
        if (memberKey.size() >= 16) continue;  // longer than any identity field
        // The search goes on after a match, so every host with this identity gets a row. Hosts
        // with extensionLevel 0 are passed over.
        for (int i = 0; i < hosts.GetCount(); ++i) {
            BuddyRecord* buddy = hosts.GetAt(i);
            if (buddy != nullptr && buddy->extensionLevel != 0 &&
                TrimRightWhiteSpace(FixedFieldText(buddy->identity)) == memberKey)
                m_tree.AddMemberItem(groupId, buddy);
        }
    }
}

DWORD CGroupPanelDlg::SelectedGroupId() const
{
    const QTreeWidgetItem* item = m_tree.currentItem();
    // The image is tested before the data is read as an id, since only group rows carry one.
    if (item == nullptr || CGroupTreeCtrl::ItemImage(item) != kGroupImage) return 0;
    const auto groupId = static_cast<DWORD>(CGroupTreeCtrl::ItemData(item));
    const GroupStore* groups = Groups();
    // A row whose group is no longer held gives 0, which the commands treat as nothing selected.
    return groupId != 0 && groups != nullptr && groups->Holds(groupId) ? groupId : 0;
}

void CGroupPanelDlg::OnTreeSelChanged()
{
    QTreeWidgetItem* item = m_tree.currentItem();
    if (item == nullptr || CGroupTreeCtrl::ItemImage(item) != kGroupImage) return;
    const QTreeWidgetItem* node = CGroupTreeCtrl::MemberNodeOf(item);
    const DWORD groupId = SelectedGroupId();
    // A node emptied by departures gets the members online again.
    if (node != nullptr && node->childCount() == 0 && groupId != 0) AddOnlineMembers(groupId);
}

void CGroupPanelDlg::OnTreeDblClk()
{
    QTreeWidgetItem* item = m_tree.currentItem();
    if (item == nullptr) return;
    const int image = CGroupTreeCtrl::ItemImage(item);
    const std::uintptr_t data = CGroupTreeCtrl::ItemData(item);
    // The row's kind comes from its image. A group row with data 0 acts as a create entry, so
    // creation can start from two kinds of row.
    switch (GroupTreeRowKindOf(image)) {
        case GroupTreeRowKind::kMemberNode:
            return;
        case GroupTreeRowKind::kCreateEntry:
            CreateGroup();
            return;
        case GroupTreeRowKind::kGroup:
            if (data == 0)
                CreateGroup();
            else
                OpenGroup();
            return;
        case GroupTreeRowKind::kMember:
            // A row without a member, or a panel without a chat function, ignores the double
            // click.
            if (BuddyRecord* member = CGroupTreeCtrl::ItemMember(item);
                member != nullptr && m_links.openChatWith)
                m_links.openChatWith(member);
            return;
    }
}

void CGroupPanelDlg::InsertGroupItem(const std::string& name, DWORD groupId)
{
    m_tree.InsertGroupItem(name, groupId);
}

void CGroupPanelDlg::DeleteGroupItem(DWORD groupId)
{
    m_tree.DeleteGroupItem(groupId);
}

void CGroupPanelDlg::AddMemberItem(DWORD groupId, BuddyRecord* member)
{
    m_tree.AddMemberItem(groupId, member);
}

void CGroupPanelDlg::DeleteMemberItem(DWORD groupId, BuddyRecord* member)
{
    m_tree.DeleteMemberItem(groupId, member);
}

void CGroupPanelDlg::DeleteMemberItems(BuddyRecord* member)
{
    m_tree.DeleteMemberItems(member);
}

void CGroupPanelDlg::UpdateMemberItems(BuddyRecord* member)
{
    m_tree.UpdateMemberItems(member);
}

// Only the id is passed, and the text comes from the store through m_findGroup; the record must be
// changed before this is called.
void CGroupPanelDlg::UpdateGroupItemText(DWORD groupId)
{
    m_tree.UpdateGroupItemText(groupId);
}
