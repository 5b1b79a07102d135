#pragma once
// The two small dialogs that ask for a buddy group's name: "新增组名" for a new group (with where it
// goes), also used as "合并后的组名" for the group that merged groups go into, and "修改组名称" for a
// new name of a group. They only check the text; their callers create, rename or merge the groups.
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QRadioButton;

class CGroupNameDlg : public QDialog, public MessageWindow {
public:
    explicit CGroupNameDlg(QWidget* parent = nullptr);
    ~CGroupNameDlg() override;
    // IDOK or IDCANCEL; after IDOK m_strName and m_nPosition hold the answer.
    int DoModal();
    void OnOK();

    BOOL m_bNewGroup = TRUE;  // FALSE: the name of a merged group, without a place to choose
    std::string m_strName;
    int m_nPosition = 1;  // 0 after the other groups, 1 before them
    QLineEdit* m_nameEdit;
    QRadioButton* m_after;
    QRadioButton* m_before;
};

class CEditGroupNameDlg : public QDialog, public MessageWindow {
public:
    explicit CEditGroupNameDlg(QWidget* parent = nullptr);
    ~CEditGroupNameDlg() override;
    int DoModal();
    void OnOK();

    std::string m_strOldName;  // set by the caller
    std::string m_strNewName;
    QLineEdit* m_oldEdit;
    QLineEdit* m_newEdit;
};
