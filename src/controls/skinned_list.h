#pragma once
// The report list of the program's dialogs: the ordinary list with the skinned flat header.
#include "platform/win_types.h"

#include <QTableWidget>

class CSkinHeaderCtrl;

// Extended list styles (the list's look and click behaviour).
constexpr DWORD LVS_EX_GRIDLINES = 0x1;
constexpr DWORD LVS_EX_CHECKBOXES = 0x4;
constexpr DWORD LVS_EX_TRACKSELECT = 0x8;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x20;
constexpr DWORD LVS_EX_ONECLICKACTIVATE = 0x40;
constexpr DWORD LVS_EX_UNDERLINEHOT = 0x800;

class CSkinListCtrl : public QTableWidget {
public:
    explicit CSkinListCtrl(QWidget* parent = nullptr);

    CSkinHeaderCtrl* GetHeaderCtrl() const { return m_header; }

    // Grid lines and full-row selection change the look; check boxes give each row a box in its first
    // column; track-select selects the row under the mouse; one-click activation makes a single click
    // activate a row. The other bits are kept and given back.
    void SetExtendedStyle(DWORD style);
    DWORD GetExtendedStyle() const { return m_extendedStyle; }

    int GetItemCount() const { return rowCount(); }
    // Row texts are GBK; a column that does not exist is refused.
    BOOL SetItemText(int row, int column, const std::string& text);
    std::string GetItemText(int row, int column) const;
    // Each row carries one value of its owner's (a record pointer); 0 when none was set.
    BOOL SetItemData(int row, quintptr data);
    quintptr GetItemData(int row) const;
    // The row's check box, with the check-box style only; FALSE for a row that does not exist.
    BOOL SetCheck(int row, BOOL checked);
    BOOL GetCheck(int row) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The cell's item, created when the cell has none; null outside the table.
    QTableWidgetItem* CellItem(int row, int column);

    CSkinHeaderCtrl* m_header;
    DWORD m_extendedStyle = 0;
};
