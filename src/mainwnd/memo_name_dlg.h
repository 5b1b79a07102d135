#pragma once
// The dialog "更改用户名" that edits one memo record: the memo name and six contact fields. An empty
// memo name asks the caller to remove the name, which is refused while any field still holds text.
#include "mainwnd/memo_records.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QDialog>

#include <array>
#include <string>

class QLineEdit;

class CMemoNameDlg : public QDialog, public MessageWindow {
public:
    explicit CMemoNameDlg(QWidget* parent = nullptr);
    ~CMemoNameDlg() override;
    // IDOK or IDCANCEL; after IDOK m_strMemoName (trimmed on the right) and m_strInfo hold the record.
    int DoModal();
    void OnOK();

    std::string m_strInfo;     // the six fields, each followed by "#~$#"
    std::string m_strOldName;  // empty: a new record
    std::string m_strMemoName;
    QLineEdit* m_oldNameEdit;
    QLineEdit* m_memoNameEdit;
    std::array<QLineEdit*, kMemoInfoFields> m_fieldEdits;
};
