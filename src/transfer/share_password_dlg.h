#pragma once
// The dialog "文件共享密码": sets or changes the password that guards the user's shares. The old
// password is asked only while one is set; the new one is typed twice.
#include "platform/message_window.h"

#include <QDialog>

class CSettings;
class QLineEdit;

class CSharePasswordDlg : public QDialog, public MessageWindow {
public:
    explicit CSharePasswordDlg(QWidget* parent = nullptr);
    ~CSharePasswordDlg() override;

    int DoModal();
    void OnOK();

    CSettings* m_pSettings = nullptr;  // set by the caller before DoModal

private:
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_repeated;
};
