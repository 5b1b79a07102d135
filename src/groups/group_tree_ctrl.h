#pragma once
// The tree of the group panel: the create entry first, then one row per group room with its
// "群内组织" node and the online members under that node (rows and texts: group_tree_rows.h). The
// panel fills it; the group command handlers and the buddy panel keep it current through the
// operations below, keyed by group id and buddy record. Every operation on a group or member that
// is not in the tree does nothing (FALSE where it answers).
#include "controls/image_list.h"
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <string>

class CGroupTreeCtrl : public QTreeWidget {
public:
    explicit CGroupTreeCtrl(QWidget* parent = nullptr);

    // The shared head-image list the rows' images index (not owned); set before any member is added.
    void SetImageList(const ImageList* images);
    const ImageList* GetImageList() const { return m_pImageList; }
    // What a group's row shows, looked up by id in the held group records: FALSE when none is held.
    std::function<BOOL(DWORD groupId, std::string* name, int* unreadCount)> m_findGroup;

    // The create entry, as the first root row (the panel inserts it once).
    QTreeWidgetItem* InsertCreateItem();
    // Appends the group's row and its member node, without looking for an existing one; returns the
    // member node.
    QTreeWidgetItem* InsertGroupItem(const std::string& name, DWORD groupId);
    BOOL AddMemberItem(DWORD groupId, BuddyRecord* member);
    // The first row of the member under the group goes.
    BOOL DeleteMemberItem(DWORD groupId, BuddyRecord* member);
    // The member's first row under every group goes (a buddy went away).
    void DeleteMemberItems(BuddyRecord* member);
    // The member's first row under every group shows its current text and image; TRUE but for a null
    // record.
    BOOL UpdateMemberItems(BuddyRecord* member);
    BOOL DeleteGroupItem(DWORD groupId);
    // The group's row shows the held record's name and unread count; a group no longer held keeps its
    // text.
    void UpdateGroupItemText(DWORD groupId);

    // The group's row (never the create entry, whatever its data), and its member node; null when
    // absent.
    QTreeWidgetItem* FindGroupItem(DWORD groupId) const;
    static QTreeWidgetItem* MemberNodeOf(QTreeWidgetItem* groupItem);
    static int ItemImage(const QTreeWidgetItem* item);
    static std::uintptr_t ItemData(const QTreeWidgetItem* item);
    static BuddyRecord* ItemMember(const QTreeWidgetItem* item);

private:
    int FirstGroupRow() const;
    QTreeWidgetItem* MakeItem(const std::string& text, int image, std::uintptr_t data);
    void SetItemImage(QTreeWidgetItem* item, int image);
    // The first member row of the node whose data is the record; null when none.
    static QTreeWidgetItem* FindMemberItem(QTreeWidgetItem* memberNode, const BuddyRecord* member);

    const ImageList* m_pImageList = nullptr;
};
