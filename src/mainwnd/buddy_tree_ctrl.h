#pragma once
// The buddy tree of the buddy panel. The tree is flat: every row, group header or buddy, stands at the
// top level, and a group's buddies are the rows after its header up to the next header. Folding a
// group deletes and re-inserts its rows. Headers carry item data 0 and the text "name(count)", bold
// for the user's own groups; buddy rows carry their BuddyRecord. With automatic grouping the buddies
// of "我的好友" stand under headers named after the group each peer announces.
#include "common/settings_records.h"
#include "controls/flat_tree_ctrl.h"
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <QImage>
#include <QTimer>

#include <functional>

#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CSettings;
class CBuddyPanelDlg;

// Automatic-group keys are the peer's group name followed by this mark.
inline constexpr char kAutoGroupMark[] = "@#MARK*@";
// The header of peers that announce no group.
inline constexpr char kUngroupedPeers[] = "对方未分组好友";

// Row state bits as the panel's commands test them.
inline constexpr UINT TVIS_FOCUSED = 0x0001;
inline constexpr UINT TVIS_SELECTED = 0x0002;
inline constexpr UINT TVIS_BOLD = 0x0010;

// Head-list images of the group headers.
inline constexpr int kExpandedGroupImage = 89;
inline constexpr int kCollapsedGroupImage = 90;
// The bitmap resource behind the tree when the user's picture is not used.
inline constexpr UINT kBuiltInTreeBackground = 316;

// The group name of a header's text: the text up to its last "(" (all of it when "(" stands first or
// nowhere).
std::string GroupNameOfHeader(const std::string& text);

class CBuddyTreeCtrl : public CFlatTreeCtrl {
public:
    explicit CBuddyTreeCtrl(QWidget* parent = nullptr);

    // Set by the panel before first use; the operations on groups do nothing while it is null.
    CSettings* m_pSettings = nullptr;
    CBuddyPanelDlg* m_pPanel = nullptr;
    // The buddy row shown double height in small-image mode; cleared whenever that row goes.
    HTREEITEM m_hEnlargedRow = nullptr;

    void SetLargeImages(BOOL large);
    BOOL HasLargeImages() const { return m_bLargeImages; }
    // Every row is top-level; parent is kept for the callers' sake.
    HTREEITEM InsertTreeItem(const std::string& text, int image, int selectedImage, HTREEITEM parent,
                             HTREEITEM insertAfter, BOOL headerRow);
    void DeleteTreeItem(HTREEITEM item);

    HTREEITEM FindGroupNode(const std::string& key);
    // The position of the group header that follows this one, or the row count after the last group.
    int NextHeaderIndex(HTREEITEM header) const;
    HTREEITEM InsertGroupNode(const std::string& name, int count, BOOL collapsed, BOOL atEnd);
    void SetGroupNodeImage(HTREEITEM item, BOOL collapsed);
    // An own group's header goes with the rows under it.
    void RemoveGroupNode(const std::string& name);
    // The header of an own group is entered under its new name and shows it.
    void RenameGroupNode(const std::string& oldName, const std::string& newName);
    void UpdateGroupLabel(const std::string& name);
    void UpdateAutoGroupLabel(const std::string& peerGroup);
    void AdjustGroupCounts(const std::string& localGroup, int delta, const std::string& peerGroup,
                           BOOL autoGroupOnly);

    void AddBuddy(BuddyRecord* buddy, int image, HTREEITEM insertAfter, BOOL updateLabels, BOOL adjustCounts,
                  BOOL autoGroupOnly);
    void RemoveBuddy(BuddyRecord* buddy);
    void MoveBuddy(BuddyRecord* buddy, const std::string& oldGroup);
    void SetBuddyImage(BuddyRecord* buddy, int image);
    void ResetGroups(BOOL resetCounts);

    void ToggleGroup(const std::string& name, BOOL ownGroup);
    void RemoveGroupRows(const std::string& name, BOOL ownGroup);
    void InsertGroupRows(const std::string& name, BOOL ownGroup);

    // The buddy's row shows its display name anew.
    void RelabelBuddy(const BuddyRecord* buddy);
    // The row of a buddy; null when it has none (its group is folded, or it is not shown).
    HTREEITEM FindBuddyItem(const BuddyRecord* buddy) const;
    // The buddy of a row; null for a header or no row.
    BuddyRecord* BuddyOfItem(HTREEITEM item) const
    {
        return reinterpret_cast<BuddyRecord*>(GetItemData(item));
    }
    // A header row of an own group (bold) or of an automatic one.
    static bool IsOwnGroupHeader(HTREEITEM item) { return item != nullptr && item->data == 0 && item->bold; }
    static bool IsAutoGroupHeader(HTREEITEM item)
    {
        return item != nullptr && item->data == 0 && !item->bold;
    }

    // The record of an automatic group by the peer's raw group name; null when there is none.
    BuddyGroupRecord* FindAutoGroup(const std::string& peerGroup);

    // Selection of any number of rows (buddy_tree_select.cpp). The caret is the flat tree's; every
    // change of a row's selected or focused state goes through SetItemStateEx.
    BOOL SetItemStateEx(HTREEITEM item, UINT state, UINT mask);
    // What the parent hears of a row becoming selected (selecting true) or unselected: asked first,
    // where TRUE vetoes the change, then told. Unset, nothing is vetoed.
    std::function<BOOL(HTREEITEM item, bool selecting)> m_onSelChanging;
    std::function<void(HTREEITEM item, bool selecting)> m_onSelChanged;
    UINT GetItemStateEx(HTREEITEM item, UINT mask) const;
    // Selects the row when it is not, then makes it the caret; null only removes the caret.
    void SelectItemFocus(HTREEITEM item);
    void SelectAll(BOOL select);
    void SelectAllExcept(BOOL select, HTREEITEM except);
    void SelectRange(HTREEITEM first, HTREEITEM last, BOOL clearOthers);
    HTREEITEM GetFirstSelectedItem();
    HTREEITEM GetNextSelectedItem(HTREEITEM item);
    int GetSelectedCount() const { return GetSelectedItemCount(); }
    void CollectSelected(std::vector<HTREEITEM>& items);
    // The fixed end of a Shift range; null when none.
    HTREEITEM m_hAnchor = nullptr;

    // The background picture: a resource bitmap (316 is the built-in one) or a bitmap file, which
    // falls back on resource 316 when it cannot be read.
    void SetBackgroundResource(UINT id);
    void SetBackgroundFile(const std::string& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Drawing state, copied from the settings at every paint.
    struct DrawingState {
        int backgroundStyle = 1;
        BOOL stretch = FALSE;
        int gradientMode = 1;
        COLORREF gradient1 = 0xFFFFFF, gradient2 = 0xF8EBC4;
        COLORREF fill = 0xFFA080;
        COLORREF selectionFrame = 0xC6A88B, selectionFill = 0xFEE9CE;
        COLORREF nick = 0x000000, host = 0xFF0000, sign = 0x808080, ip = 0x0000FF;
        COLORREF ownHeader = 0xFF0000, autoHeader = 0xA27A00, user = 0x404000, group = 0x400040;
        BOOL hideMemoHost = TRUE;
    };

    // A press, held until release: on a row (a click unless it moves past the drag distance) or on
    // empty space (a rubber band once it moves past the drag distance).
    struct Gesture {
        enum Kind { None, RowPress, Band } kind = None;
        Qt::MouseButton button = Qt::NoButton;
        HTREEITEM row = nullptr;
        QPoint press;        // viewport coordinates
        int pressUnits = 0;  // the press point's height in content: pixels from the first row's top
        bool ctrl = false, shift = false;
        bool banding = false;                    // the band has started and is drawn
        QRect band;                              // viewport coordinates
        std::unordered_set<HTREEITEM> previous;  // the selection when the band began with Ctrl or Shift
    };
    void PreselectRow(HTREEITEM row, Qt::MouseButton button, bool ctrl, bool shift);
    void ClickRow();
    void StartBand(const QMouseEvent& event);
    void MoveBand(const QPoint& cursor);
    void EndBand(bool notify);
    void UpdateBandSelection();
    void NotifyClick(Qt::MouseButton button, const QPoint& point);
    void MoveCaretByKey(int key, bool ctrl, bool shift);

    BOOL IsMyFriendsAutoGrouping() const;
    BuddyGroupRecord* OwnGroup(const std::string& name);
    void ForgetRow(HTREEITEM item);
    int ImageOfBuddy(const BuddyRecord* buddy) const;
    BOOL IsAutoGroupCollapsed(const std::string& displayName) const;
    void RemoveAutoGroup(const std::string& peerGroup);

    void ReadDrawingState();
    void PaintBackground(QPainter& dc, int originX, int originY, int width, int height);
    void PaintRow(QPainter& dc, HTREEITEM item, QRect rect, int multiSelected, int originX);
    void PaintBuddyLine(QPainter& dc, const BuddyRecord* buddy, const char* layout, const char* fallback,
                        int left, int top, int right, int bottom);

    std::unordered_map<std::string, HTREEITEM> m_groupNodes;
    std::unordered_map<const BuddyRecord*, HTREEITEM> m_buddyRows;  // every buddy row by its buddy
    // The local and peer group that each counted buddy was counted under: a record may have taken
    // new groups by the time it leaves or moves, and the old groups' counts must drop.
    struct FiledGroups {
        std::string localGroup;
        std::string peerGroup;
    };
    std::unordered_map<const BuddyRecord*, FiledGroups> m_filedGroups;
    // The groups the buddy was counted under, else its record's own.
    FiledGroups TakeFiledGroups(const BuddyRecord* buddy);
    // Every header row, top to bottom: rows move but never pass each other.
    struct RowOrder {
        bool operator()(HTREEITEM a, HTREEITEM b) const { return a->Index() < b->Index(); }
    };
    std::set<HTREEITEM, RowOrder> m_headers;
    std::vector<BuddyGroupRecord> m_autoGroups;
    std::unordered_map<std::string, int> m_autoGroupIndex;  // raw peer group -> position in m_autoGroups
    BOOL m_bLargeImages = TRUE;
    DrawingState m_draw;
    QImage m_background;
    Gesture m_gesture;
    QTimer m_bandTimer;  // scrolls while the cursor is held outside during a band
};
