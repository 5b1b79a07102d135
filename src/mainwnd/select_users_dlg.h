#pragma once
// The modal dialog "请选择用户": the buddy-group manager fills it with candidate buddies, the user ticks
// those to put into a group, and the ticks come back in the rows. Any column header sorts the rows;
// OK is refused while nothing is ticked.
#include "mainwnd/buddy_pick_row.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QDialog>

#include <vector>

class CUserListCtrl;
class QPushButton;

class CSelectUsersDlg : public QDialog, public MessageWindow {
public:
    explicit CSelectUsersDlg(QWidget* parent = nullptr);
    ~CSelectUsersDlg() override;

    // Shows the rows; IDOK or IDCANCEL. Each row's ticked field then holds its tick (after Cancel, the
    // ticks of the last sort or OK attempt).
    int DoModal();

    // A column header's click: ticks are kept, the rows sorted by that column, the direction flipping on
    // every click in any instance.
    void OnColumnClick(int column);
    void OnOK();

    std::vector<BuddyPickRow> m_rows;  // filled by the caller before DoModal
    CUserListCtrl* m_list;             // control 1081
    QPushButton* m_okButton;           // control 1
    QPushButton* m_cancelButton;       // control 2

    // The direction of the next sort, shared by every instance for the run: TRUE ascending.
    static BOOL s_bSortAscending;

private:
    void OnInitDialog();
};
