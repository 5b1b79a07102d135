#pragma once
// The report list of users: columns from the column-order string, one row per user with its head
// icon, and files dropped on a user's row sent to that user.
#include "controls/image_list.h"
#include "controls/skinned_list.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

class DroppedFilesReceiver;

class CUserListCtrl : public CSkinListCtrl {
public:
    explicit CUserListCtrl(QWidget* parent = nullptr);

    // Inserts the columns of the order string at positions 0, 1, ... (in front of any columns the
    // list still has) and remembers their captions.
    void SetColumns(const std::string& order);
    // The first column showing the field, -1 when none does or the field is out of range.
    int ColumnOfField(int field) const;
    // Inserts a row at the index (the end when it lies beyond) with the image of the small-icon list
    // and the texts of fields 0..lastField (fields[i] for field i) in the columns that show them.
    // Returns lastField + 1, changing nothing, when fields holds fewer texts; else lastField, or for a
    // negative lastField the row inserted (-1 when none was).
    int SetRow(int row, int lastField, const std::vector<std::string>* fields, int image);
    // The image index the row was given; -1 for a row that does not exist.
    int GetRowImage(int row) const;
    void SetRowImage(int row, int image);
    // widths[field] for each of the six fields; a negative width leaves its column alone.
    void SetColumnWidths(const int* widths);
    // Sizes every column to fit its caption and texts.
    void AutoSizeColumns();
    // Records the owner and sets the styles of a user list (grid lines, full-row select, one-click
    // activation, hot underline). Always TRUE.
    BOOL Init(HWND owner, DWORD unused);
    // 0 attaches the application's 16 x 16 head icons as the row images, non-zero its 32 x 32 ones;
    // returns the list attached before (null when none). Without an application object nothing changes.
    const ImageList* UseAppImageList(BOOL large);

    // The window that sends files dropped on a row; only the buddy panel sets it (to itself).
    DroppedFilesReceiver* m_pBuddyPanel = nullptr;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ApplyRowImage(int row);

    HWND m_hOwner = nullptr;  // recorded for the owner's use; the list itself tells it nothing
    const ImageList* m_pSmallImages = nullptr;  // not owned
    std::vector<std::string> m_columnCaptions;  // one per display column, in column order
};
