#pragma once
// "自定义自动回复内容": where the user types the text that answers messages while away. It only holds
// the text; the main window's command stores it.
#include "platform/message_window.h"

#include <QDialog>

#include <string>

class QLineEdit;

// The longest reply the dialog takes, in GBK bytes.
constexpr std::size_t kMaxAutoReplyBytes = 258;

class CAutoReplyDlg : public QDialog, public MessageWindow {
public:
    explicit CAutoReplyDlg(QWidget* parent = nullptr);
    ~CAutoReplyDlg() override;
    // IDOK or IDCANCEL; after IDOK m_strReply holds the text.
    int DoModal();
    void OnOK();

    std::string m_strReply;
    QLineEdit* m_replyEdit;
};
