#pragma once
// The modal dialog "请选择用户" in which the user ticks buddies for a plug-in: the caller fills the rows,
// the title and the number of users it needs; after OK the result holds the picked users' dotted
// addresses joined by "|". The rules it follows are user_pick_rules.h.
#include "mainwnd/buddy_pick_row.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QDialog>

#include <string>
#include <vector>

class CGradientButton;
class CUserListCtrl;

class CUserPickerDlg : public QDialog, public MessageWindow {
public:
    explicit CUserPickerDlg(QWidget* parent = nullptr);
    ~CUserPickerDlg() override;

    // IDOK (m_result filled) or IDCANCEL.
    int DoModal();

    void OnTickAll();
    void OnTickNone();
    // Ticks are kept, the rows sorted by the column; the direction flips on every click in any picker.
    void OnColumnClick(int column);
    // Closes only with a pick that stands; otherwise tells why and stays open.
    void OnOK();
    // The list above a strip of four 50 x 20 buttons centred at the fifths of the width.
    void LayoutControls();

    std::string m_title = "请选择用户";  // an empty title shows the default
    long m_required = 0;                 // users that must be picked, 0 for any number
    std::vector<BuddyPickRow> m_rows;
    std::string m_result;

    CUserListCtrl* m_list;              // control 1043
    CGradientButton* m_tickAllButton;   // 1004 "全选"
    CGradientButton* m_tickNoneButton;  // 1005 "全不选"
    CGradientButton* m_okButton;        // 1002 "确定"
    CGradientButton* m_cancelButton;    // 1003 "取消"

    // The sort direction of every picker for the run: 1 ascending, 0 descending; a click flips it first.
    static int s_sortDirection;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnInitDialog();
    void SetAllTicks(BOOL ticked);
};
