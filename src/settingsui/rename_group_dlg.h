#pragma once
// The dialog "更改组名": shows a buddy's present group and offers the buddy groups to pick another
// from (the user can only pick, not type). Its caller decides what to do with the choice.
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

class CRenameGroupDlg : public QDialog, public MessageWindow {
public:
    explicit CRenameGroupDlg(QWidget* parent = nullptr);
    ~CRenameGroupDlg() override;
    // IDOK or IDCANCEL; after IDOK m_strNewName holds the picked name.
    int DoModal();
    void OnOK();

    std::vector<std::string> m_names;  // offered, in this order
    std::string m_strOldName;
    std::string m_strNewName;
    QComboBox* m_namesBox;
    QLineEdit* m_oldNameEdit;
};
