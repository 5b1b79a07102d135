/*
 * Shows buddies in a flat list where group headers and buddy rows are siblings, and a row belongs
 * to the nearest header above it. Own groups live in the settings; with automatic grouping on,
 * "我的好友" is further divided by peer group, under keys that carry kAutoGroupMark. The maps of
 * headers, buddy rows and filed groups hold raw pointers and must change together with the rows. A
 * change adjusts the counts first, then the rows, then the labels, because updating a label reads
 * the count and removes an automatic group that has become empty. The panel supplies the host list
 * and the place of a new row.
 */
#include "mainwnd/buddy_tree_ctrl.h"

#include "common/buddy_groups.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "net/buddy_list.h"
#include "net/local_address.h"
#include "net/msg_engine.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

namespace {

constexpr int kLargeItemHeight = 36;
constexpr int kSmallItemHeight = 18;
// Only a reservation; more groups than this still fit.
constexpr std::size_t kGroupMapBuckets = 20;

std::string GroupLabel(const std::string& name, int count)
{
    return name + "(" + std::to_string(count) + ")";
}

// The shown name of an automatic group: trailing blanks removed, "对方未分组好友" for none.
std::string AutoGroupDisplayName(const std::string& peerGroup)
{
    const std::string trimmed = TrimGroupName(peerGroup);
    return trimmed.empty() ? std::string(kUngroupedPeers) : trimmed;
}

// The raw peer group that a header name stands for.
std::string AutoGroupRawName(const std::string& displayName)
{
    return displayName == kUngroupedPeers ? std::string() : displayName;
}

std::string RemoveAutoMark(std::string key)
{
    // Each search starts again at the front, so a mark formed by joining the text around an erased
    // one goes too. The -1 leaves the terminating NUL out of the length.
    for (std::size_t at = key.find(kAutoGroupMark); at != std::string::npos; at = key.find(kAutoGroupMark))
        key.erase(at, sizeof kAutoGroupMark - 1);
    return key;
}

std::string BuddyRowText(const BuddyRecord* buddy)
{
    return std::string(FixedFieldText(buddy->displayName)) + "(" +
           std::string(FixedFieldText(buddy->hostName)) + ") " + FormatIpAddress(ntohl(buddy->address));
}

}  // namespace

std::string GroupNameOfHeader(const std::string& text)
{
    // Undoes GroupLabel by cutting at the last bracket: "Team(A)(3)" gives "Team(A)". A GBK trail
    // byte starts at 0x40, so the byte 0x28 is never half of a character. A bracket at position 0
    // leaves the text whole.
    const std::size_t open = text.rfind('(');
    return open == std::string::npos || open == 0 ? text : text.substr(0, open);
}

CBuddyTreeCtrl::CBuddyTreeCtrl(QWidget* parent) : CFlatTreeCtrl(parent)
{
    m_groupNodes.reserve(kGroupMapBuckets);
    m_autoGroupIndex.reserve(kGroupMapBuckets);
    SetBackgroundResource(kBuiltInTreeBackground);
    // Files dropped on a buddy go to its chat window.
    setAcceptDrops(true);
}

BOOL CBuddyTreeCtrl::IsMyFriendsAutoGrouping() const
{
    return m_pSettings != nullptr && m_pSettings->MyFriendsAutoGroup != 0;
}

BuddyGroupRecord* CBuddyTreeCtrl::OwnGroup(const std::string& name)
{
    // The result points into the settings themselves, so a count changed through it is the stored
    // count.
    if (m_pSettings == nullptr) return nullptr;
    const int position = LocateBuddyGroup(*m_pSettings, name);
    return position >= 0 ? &m_pSettings->MemberGroups[position] : nullptr;
}

BuddyGroupRecord* CBuddyTreeCtrl::FindAutoGroup(const std::string& peerGroup)
{
    // The index is a shortcut whose position is checked before use; a miss falls back to comparing
    // names. The returned pointer may go stale once a record is added to or erased from
    // m_autoGroups.
    const auto found = m_autoGroupIndex.find(peerGroup);
    if (found != m_autoGroupIndex.end() && found->second >= 0 &&
        found->second < static_cast<int>(m_autoGroups.size()))
        return &m_autoGroups[found->second];
    for (BuddyGroupRecord& record : m_autoGroups)
        if (FixedFieldText(record.name) == peerGroup) return &record;
    return nullptr;
}

BOOL CBuddyTreeCtrl::IsAutoGroupCollapsed(const std::string& displayName) const
{
    if (m_pSettings == nullptr) return FALSE;
    const auto found = m_pSettings->ObjectGroupStatus.find(displayName);
    // The state is stored under the shown name, not the raw peer group, and a group without an
    // entry counts as expanded.
    return found != m_pSettings->ObjectGroupStatus.end() && found->second == "1";
}

void CBuddyTreeCtrl::SetLargeImages(BOOL large)
{
    if (const ImageList* images = AppHeadImages(large)) SetImageList(images);
    const bool systemDrawn = m_pSettings != nullptr && m_pSettings->TreeBkStyle == 0;
    // Tall rows need both the large images and TreeBkStyle 0; the other combinations use 18.
    SetItemHeight(large && systemDrawn ? kLargeItemHeight : kSmallItemHeight);
    m_bLargeImages = large;
}

HTREEITEM CBuddyTreeCtrl::InsertTreeItem(const std::string& text, int image, int selectedImage, HTREEITEM,
                                         HTREEITEM insertAfter, BOOL headerRow)
{
    // The parent argument is ignored: insertAfter alone decides where the row stands. With large
    // images the selected image is ignored too.
    HTREEITEM item = InsertItem(text, image, m_bLargeImages ? image : selectedImage, insertAfter);
    if (item == nullptr) return nullptr;
    if (headerRow) m_headers.insert(item);
    if (!m_bLargeImages) return item;
    const bool headerHalfHeight = m_pSettings == nullptr || m_pSettings->TreeBkStyle != 0;
    // With a non-zero TreeBkStyle a header gets 1 against 2 for a buddy row, so it stays half as
    // tall.
    SetItemIntegral(item, headerRow && headerHalfHeight ? 1 : 2);
    return item;
}

void CBuddyTreeCtrl::DeleteTreeItem(HTREEITEM item)
{
    if (item == nullptr) return;
    // Everything that remembers the row lets go of it before DeleteItem, as the pointers would
    // dangle afterwards. BuddyOfItem also needs the row to exist still, to tell which of the two
    // maps it is in.
    if (m_hAnchor == item) m_hAnchor = nullptr;
    if (const BuddyRecord* buddy = BuddyOfItem(item))
        m_buddyRows.erase(buddy);
    else
        m_headers.erase(item);
    m_gesture.previous.erase(item);
    if (m_gesture.row == item) m_gesture = Gesture{};
    if (!m_bLargeImages && m_pSettings != nullptr && m_pSettings->SmallIconSelShowLarge != 0 &&
        GetItemIntegral(item) != 1)
        SetItemIntegral(item, 1);
    DeleteItem(item);
}

void CBuddyTreeCtrl::ForgetRow(HTREEITEM item)
{
    // DeleteTreeItem does not clear this pointer, so rows that may be the enlarged one are removed
    // through here.
    if (m_hEnlargedRow == item) m_hEnlargedRow = nullptr;
    DeleteTreeItem(item);
}

HTREEITEM CBuddyTreeCtrl::FindGroupNode(const std::string& key)
{
    // A lookup that can insert: a key with the automatic mark and no header gets one made, while
    // an own group's key is only looked up. Callers have to expect a new row.
    const auto found = m_groupNodes.find(key);
    if (found != m_groupNodes.end() && found->second != nullptr) return found->second;
    if (!IsMyFriendsAutoGrouping() || key.find(kAutoGroupMark) == std::string::npos) return nullptr;

    const auto friends = m_groupNodes.find(kMyFriendsGroup);
    HTREEITEM after =
        friends != m_groupNodes.end() && friends->second != nullptr ? friends->second : TVI_FIRST;
    const BuddyGroupRecord* friendsGroup = OwnGroup(kMyFriendsGroup);
    // A collapsed "我的好友" shows no automatic headers, so none is made.
    if (friendsGroup != nullptr && friendsGroup->collapsed != 0) return nullptr;

    // Directly after "我的好友", so the newest automatic group stands first.
    const std::string display = AutoGroupDisplayName(RemoveAutoMark(key));
    const int image = IsAutoGroupCollapsed(display) ? kCollapsedGroupImage : kExpandedGroupImage;
    // The 1 is provisional until UpdateAutoGroupLabel writes the real count. The header is not
    // made bold, and RemoveGroupRows tells it from an own group's header by that.
    HTREEITEM item = InsertTreeItem(GroupLabel(display, 1), image, image, TVI_ROOT, after, TRUE);
    m_groupNodes[key] = item;
    return item;
}

int CBuddyTreeCtrl::NextHeaderIndex(HTREEITEM header) const
{
    const auto next = m_headers.upper_bound(header);
    // The last header has no successor, so its section runs to the row count.
    return next != m_headers.end() ? GetItemIndex(*next) : GetCount();
}

HTREEITEM CBuddyTreeCtrl::InsertGroupNode(const std::string& name, int count, BOOL collapsed, BOOL atEnd)
{
    const int image = collapsed ? kCollapsedGroupImage : kExpandedGroupImage;
    HTREEITEM item =
        InsertTreeItem(GroupLabel(name, count), image, image, TVI_ROOT, atEnd ? TVI_LAST : TVI_FIRST, TRUE);
    // Bold marks an own group; RemoveGroupRows relies on it.
    SetItemBold(item, true);
    m_groupNodes[name] = item;
    return item;
}

void CBuddyTreeCtrl::RemoveGroupNode(const std::string& name)
{
    const auto found = m_groupNodes.find(name);
    if (found == m_groupNodes.end()) return;
    HTREEITEM header = found->second;
    m_groupNodes.erase(found);
    if (header == nullptr || !IsItem(header)) return;
    // The next row is asked from the header each time, because the row just removed can't be used
    // to step on. The loop ends at the next header or the end of the tree.
    while (HTREEITEM row = GetNextItem(header)) {
        if (BuddyOfItem(row) == nullptr) break;
        ForgetRow(row);
    }
    ForgetRow(header);
}

void CBuddyTreeCtrl::RenameGroupNode(const std::string& oldName, const std::string& newName)
{
    const auto found = m_groupNodes.find(oldName);
    if (found == m_groupNodes.end()) return;
    HTREEITEM header = found->second;
    m_groupNodes.erase(found);
    m_groupNodes[newName] = header;
    // Finds the count through the settings by the new name, so the settings record must be renamed
    // before this call; otherwise the header keeps its old text.
    UpdateGroupLabel(newName);
}

void CBuddyTreeCtrl::SetGroupNodeImage(HTREEITEM item, BOOL collapsed)
{
    const int image = collapsed ? kCollapsedGroupImage : kExpandedGroupImage;
    SetItemImage(item, image, image);
}

void CBuddyTreeCtrl::UpdateGroupLabel(const std::string& name)
{
    const BuddyGroupRecord* record = OwnGroup(name);
    if (record == nullptr) return;
    if (HTREEITEM header = FindGroupNode(name)) SetItemText(header, GroupLabel(name, record->memberCount));
}

void CBuddyTreeCtrl::UpdateAutoGroupLabel(const std::string& peerGroup)
{
    if (!IsMyFriendsAutoGrouping()) return;
    const BuddyGroupRecord* record = FindAutoGroup(peerGroup);
    if (record == nullptr) return;
    // Name and count are copied because RemoveAutoGroup erases the record they come from.
    const std::string name(FixedFieldText(record->name));
    const int count = record->memberCount;
    HTREEITEM header = FindGroupNode(name + kAutoGroupMark);
    if (header == nullptr) return;
    if (count > 0) {
        SetItemText(header, GroupLabel(AutoGroupDisplayName(name), count));
        return;
    }
    // The key goes before the row, so the map holds no deleted header. The record goes too, and a
    // later buddy of this peer group starts a new one.
    m_groupNodes.erase(name + kAutoGroupMark);
    RemoveAutoGroup(name);
    ForgetRow(header);
}

void CBuddyTreeCtrl::RemoveAutoGroup(const std::string& peerGroup)
{
    const auto found = std::find_if(m_autoGroups.begin(), m_autoGroups.end(), [&](const BuddyGroupRecord& r) {
        return FixedFieldText(r.name) == peerGroup;
    });
    if (found == m_autoGroups.end()) return;
    const int position = static_cast<int>(found - m_autoGroups.begin());
    m_autoGroups.erase(found);
    m_autoGroupIndex.erase(peerGroup);
    // Records behind the erased one move up by one. With A at 0, B at 1 and C at 2, removing B
    // leaves C at 1.
    for (auto& [name, index] : m_autoGroupIndex)
        if (index > position) --index;
}

void CBuddyTreeCtrl::AdjustGroupCounts(const std::string& localGroup, int delta, const std::string& peerGroup,
                                       BOOL autoGroupOnly)
{
    if (m_pSettings == nullptr) return;
    if (!autoGroupOnly) {
        // Clamped, so a removal that was not counted before can't make the count negative.
        if (BuddyGroupRecord* record = OwnGroup(localGroup))
            record->memberCount = std::max(0, record->memberCount + delta);
    }
    if (localGroup != kMyFriendsGroup || !IsMyFriendsAutoGrouping()) return;
    const BuddyGroupRecord* friends = OwnGroup(kMyFriendsGroup);
    // While "我的好友" is collapsed its automatic groups have no records; InsertGroupRows counts them
    // afresh when it is expanded.
    if (friends != nullptr && friends->collapsed != 0) return;

    if (BuddyGroupRecord* record = FindAutoGroup(peerGroup)) {
        record->memberCount = std::max(0, record->memberCount + delta);
        return;
    }
    BuddyGroupRecord record;
    CopyStringN(record.name, peerGroup.c_str(), sizeof record.name);
    record.collapsed = IsAutoGroupCollapsed(AutoGroupDisplayName(peerGroup)) ? 1 : 0;
    // A removal from an unknown group makes a record with max(0, -1) = 0, which the next
    // UpdateAutoGroupLabel takes away again.
    record.memberCount = std::max(0, delta);
    // Taken before push_back, so the size is the position the new record will have. The key is the
    // name as stored, after any cut to the field's size.
    m_autoGroupIndex[std::string(FixedFieldText(record.name))] = static_cast<int>(m_autoGroups.size());
    m_autoGroups.push_back(record);
}

void CBuddyTreeCtrl::AddBuddy(BuddyRecord* buddy, int image, HTREEITEM insertAfter, BOOL updateLabels,
                              BOOL adjustCounts, BOOL autoGroupOnly)
{
    // Expects a buddy without a row: a second row would replace the first in m_buddyRows, and the
    // first could no longer be found by its buddy.
    if (buddy == nullptr || m_pSettings == nullptr) return;
    const std::string localGroup(FixedFieldText(buddy->localGroup));
    const std::string peerGroup(FixedFieldText(buddy->peerGroup));
    if (adjustCounts) {
        AdjustGroupCounts(localGroup, 1, peerGroup, autoGroupOnly);
        // Remembers the groups the buddy was counted under, since its record may name others by
        // the time it is removed.
        m_filedGroups[buddy] = {localGroup, peerGroup};
    }

    const BuddyGroupRecord* own = OwnGroup(localGroup);
    // A collapsed group still counts the buddy and updates its label, but gets no row.
    if (own != nullptr && own->collapsed != 0) {
        if (updateLabels) UpdateGroupLabel(localGroup);
        return;
    }
    const bool underAutoGroup = localGroup == kMyFriendsGroup && IsMyFriendsAutoGrouping();
    HTREEITEM header = FindGroupNode(localGroup);
    if (underAutoGroup) {
        // The automatic header may still appear here with its new count, because updating the
        // label makes a missing one; only the buddy's row is left out.
        if (IsAutoGroupCollapsed(AutoGroupDisplayName(peerGroup))) {
            if (updateLabels) {
                UpdateGroupLabel(kMyFriendsGroup);
                UpdateAutoGroupLabel(peerGroup);
            }
            return;
        }
        header = FindGroupNode(peerGroup + kAutoGroupMark);
    }

    // A group without a header gets one at the end; the one of "我的好友" is never made twice.
    if (header == nullptr) header = FindGroupNode(localGroup);
    // Made with 0; the label update below writes the stored count if the settings know the group.
    if (header == nullptr) header = InsertGroupNode(localGroup, 0, FALSE, TRUE);
    // Headers carry no item data, so a value other than 0 would mean that this is a buddy's row.
    if (header != nullptr && GetItemData(header) == 0) {
        HTREEITEM row = InsertTreeItem(BuddyRowText(buddy), image, image, TVI_ROOT,
                                       insertAfter != nullptr ? insertAfter : header, FALSE);
        SetItemData(row, reinterpret_cast<std::uintptr_t>(buddy));
        if (row != nullptr) m_buddyRows[buddy] = row;
    }
    if (updateLabels) {
        UpdateGroupLabel(localGroup);
        if (localGroup == kMyFriendsGroup) UpdateAutoGroupLabel(peerGroup);
    }
}

void CBuddyTreeCtrl::RelabelBuddy(const BuddyRecord* buddy)
{
    if (HTREEITEM row = FindBuddyItem(buddy)) SetItemText(row, BuddyRowText(buddy));
}

HTREEITEM CBuddyTreeCtrl::FindBuddyItem(const BuddyRecord* buddy) const
{
    // Looks up by pointer alone and doesn't read the record.
    const auto found = m_buddyRows.find(buddy);
    return found != m_buddyRows.end() ? found->second : nullptr;
}

void CBuddyTreeCtrl::RemoveBuddy(BuddyRecord* buddy)
{
    if (buddy == nullptr) return;
    // Takes the groups the buddy was counted under, not those its record names now, so the same
    // counts that went up go down.
    const auto [localGroup, peerGroup] = TakeFiledGroups(buddy);
    AdjustGroupCounts(localGroup, -1, peerGroup, FALSE);
    if (HTREEITEM row = FindBuddyItem(buddy)) ForgetRow(row);
    // Labels come after the row is gone, as the second update may delete the automatic header that
    // stood above it.
    UpdateGroupLabel(localGroup);
    if (localGroup == kMyFriendsGroup) UpdateAutoGroupLabel(peerGroup);
}

CBuddyTreeCtrl::FiledGroups CBuddyTreeCtrl::TakeFiledGroups(const BuddyRecord* buddy)
{
    const auto found = m_filedGroups.find(buddy);
    // A buddy that was never filed is taken to be in the groups its record names now. A filed
    // entry is handed out once and then erased.
    if (found == m_filedGroups.end())
        return {std::string(FixedFieldText(buddy->localGroup)), std::string(FixedFieldText(buddy->peerGroup))};
    FiledGroups groups = std::move(found->second);
    m_filedGroups.erase(found);
    return groups;
}

int CBuddyTreeCtrl::ImageOfBuddy(const BuddyRecord* buddy) const
{
    if (buddy->extensionLevel == 0) return 0;
    const ImageList* small = AppHeadImages(FALSE);
    const int images = small != nullptr ? static_cast<int>(small->size()) : 0;
    // With 8 images, head icon 6 gives image 7, while 7 would give 8 and falls back to 1.
    return buddy->headIcon + 1 < images ? buddy->headIcon + 1 : 1;
}

void CBuddyTreeCtrl::MoveBuddy(BuddyRecord* buddy, const std::string& oldGroup)
{
    if (buddy == nullptr || m_pPanel == nullptr) return;
    // The buddy's record must already name the new group, since AddBuddy files it by that; the old
    // one comes from the caller. The peer group is the one it was last counted under.
    const std::string peerGroup = TakeFiledGroups(buddy).peerGroup;
    AdjustGroupCounts(oldGroup, -1, peerGroup, FALSE);
    int image = -1;
    if (HTREEITEM row = FindBuddyItem(buddy)) {
        // Read before the row is deleted, so the buddy keeps the image it shows now. A buddy
        // without a row leaves -1 and gets its image worked out from the record.
        image = row->image;
        ForgetRow(row);
    }
    if (image < 0) image = ImageOfBuddy(buddy);
    // The insertion point is asked for after the old row is gone, so the answer can't be that row.
    AddBuddy(buddy, image, m_pPanel->GetTreeInsertAfter(buddy), TRUE, TRUE, FALSE);
    UpdateGroupLabel(oldGroup);
    // If the move emptied the old automatic group, this removes its header.
    if (oldGroup == kMyFriendsGroup || FixedFieldText(buddy->localGroup) == kMyFriendsGroup)
        UpdateAutoGroupLabel(peerGroup);
}

void CBuddyTreeCtrl::SetBuddyImage(BuddyRecord* buddy, int image)
{
    if (HTREEITEM row = FindBuddyItem(buddy)) SetItemImage(row, image, image);
}

void CBuddyTreeCtrl::ResetGroups(BOOL resetCounts)
{
    // Pointers and maps are emptied before the rows they refer to are deleted.
    m_hEnlargedRow = nullptr;
    m_hAnchor = nullptr;
    m_gesture = Gesture{};
    m_buddyRows.clear();
    m_headers.clear();
    // When the counts are kept, the filed groups stay with them, so a later removal still lowers
    // the right ones.
    if (resetCounts) m_filedGroups.clear();
    DeleteAllItems();
    m_groupNodes.clear();
    m_groupNodes.reserve(kGroupMapBuckets);
    m_autoGroups.clear();
    m_autoGroupIndex.clear();
    m_autoGroupIndex.reserve(kGroupMapBuckets);
    if (m_pSettings == nullptr) return;
    // A collapsed group gets its header too. The buddies' rows are not rebuilt here; they have to
    // be added afterwards.
    for (BuddyGroupRecord& record : m_pSettings->MemberGroups) {
        if (resetCounts) record.memberCount = 0;
        InsertGroupNode(std::string(FixedFieldText(record.name)), record.memberCount, record.collapsed, TRUE);
    }
}

void CBuddyTreeCtrl::ToggleGroup(const std::string& name, BOOL ownGroup)
{
    if (m_pSettings == nullptr) return;
    if (ownGroup) {
        const auto& groups = m_pSettings->MemberGroups;
        const auto found = std::find_if(groups.begin(), groups.end(), [&](const BuddyGroupRecord& r) {
            return FixedFieldText(r.name) == name;
        });
        if (found == groups.end()) return;
        BuddyGroupRecord& record = m_pSettings->MemberGroups[found - groups.begin()];
        const BOOL expand = record.collapsed != 0;
        // Set before the rows are inserted, because AddBuddy makes no row for a group still marked
        // collapsed.
        record.collapsed = expand ? 0 : 1;
        if (expand)
            InsertGroupRows(name, TRUE);
        else
            RemoveGroupRows(name, TRUE);
        SetGroupNodeImage(FindGroupNode(name), !expand);
    } else {
        if (!IsMyFriendsAutoGrouping()) return;
        // The caller passes the name shown in the header; the records and keys use the raw peer
        // group, which is empty for "对方未分组好友".
        const std::string raw = AutoGroupRawName(name);
        const auto found =
            std::find_if(m_autoGroups.begin(), m_autoGroups.end(),
                         [&](const BuddyGroupRecord& r) { return FixedFieldText(r.name) == raw; });
        if (found == m_autoGroups.end()) return;
        const std::string display = AutoGroupDisplayName(raw);
        const BOOL expand = found->collapsed != 0;
        found->collapsed = expand ? 0 : 1;
        // AddBuddy asks this stored state and not the record's flag, so it too must change before
        // the rows are inserted.
        m_pSettings->ObjectGroupStatus[display] = expand ? "0" : "1";
        if (expand)
            InsertGroupRows(display, FALSE);
        else
            RemoveGroupRows(display, FALSE);
        SetGroupNodeImage(FindGroupNode(raw + kAutoGroupMark), !expand);
    }
    Redraw();
}

void CBuddyTreeCtrl::RemoveGroupRows(const std::string& name, BOOL ownGroup)
{
    if (m_pSettings == nullptr) return;
    const bool autoGrouping = IsMyFriendsAutoGrouping();
    HTREEITEM header;
    std::string raw;
    if (ownGroup) {
        if (name == kMyFriendsGroup && autoGrouping) {
            // The automatic headers are deleted below, so their keys and records go first; a key
            // left behind would lead to a deleted row.
            for (const BuddyGroupRecord& record : m_autoGroups)
                m_groupNodes.erase(std::string(FixedFieldText(record.name)) + kAutoGroupMark);
            m_autoGroups.clear();
            m_autoGroupIndex.clear();
        }
        header = FindGroupNode(name);
    } else {
        if (!autoGrouping) return;
        raw = AutoGroupRawName(name);
        header = FindGroupNode(raw + kAutoGroupMark);
    }
    if (header == nullptr) return;

    const bool friendsWithAutoGroups = ownGroup && name == kMyFriendsGroup && autoGrouping;
    bool deletedAny = false;
    HTREEITEM item = GetNextItem(header);
    while (item != nullptr) {
        // Fetched first, as the current row may be deleted in this turn.
        HTREEITEM next = GetNextItem(item);
        if (const BuddyRecord* buddy = BuddyOfItem(item)) {
            // Rows under an automatic header always belong to "我的好友".
            const bool ofGroup = ownGroup ? FixedFieldText(buddy->localGroup) == name
                                          : FixedFieldText(buddy->localGroup) == kMyFriendsGroup &&
                                                FixedFieldText(buddy->peerGroup) == raw;
            if (ofGroup) {
                ForgetRow(item);
                deletedAny = true;
            }
        } else if (friendsWithAutoGroups && !item->bold) {
            ForgetRow(item);
        } else if (deletedAny) {
            // A header met after a deletion ends the group. With "我的好友", an automatic header, two
            // buddies and then bold "Work", the first three below the top header go and the walk
            // stops at "Work". Headers met before any deletion are passed over.
            break;
        }
        item = next;
    }
}

void CBuddyTreeCtrl::InsertGroupRows(const std::string& name, BOOL ownGroup)
{
    if (m_pPanel == nullptr || m_pSettings == nullptr) return;
    const CBuddyList& hosts = m_pPanel->Engine().Hosts();
    const bool friendsWithAutoGroups = ownGroup && name == kMyFriendsGroup && IsMyFriendsAutoGrouping();
    const std::string raw = AutoGroupRawName(name);
    for (int i = 0; i < hosts.GetCount(); ++i) {
        // Rows come from the engine's host list, not from anything kept at collapse, so buddies
        // that arrived in the meantime appear as well.
        BuddyRecord* buddy = hosts.GetAt(i);
        if (buddy == nullptr) continue;
        const std::string localGroup(FixedFieldText(buddy->localGroup));
        const bool ofGroup = ownGroup
                                 ? localGroup == name
                                 : localGroup == kMyFriendsGroup && FixedFieldText(buddy->peerGroup) == raw;
        if (!ofGroup) continue;
        const int image = ImageOfBuddy(buddy);
        HTREEITEM after = m_pPanel->GetTreeInsertAfter(buddy);
        // The automatic counts were cleared at collapse and are rebuilt one buddy at a time, while
        // the own group's count was kept: a stored 5 stays 5. In the other case both counts are
        // already right, so nothing is adjusted.
        if (friendsWithAutoGroups)
            AddBuddy(buddy, image, after, TRUE, TRUE, TRUE);
        else
            AddBuddy(buddy, image, after, FALSE, FALSE, FALSE);
    }
    // Written once more at the end, so the label is right even when no buddy matched.
    if (ownGroup)
        UpdateGroupLabel(name);
    else
        UpdateAutoGroupLabel(raw);
}
