#pragma once
// The dialog "用户自定义快捷回复": the four quick replies listed by name; choosing one shows its text in
// the edit box, where it is changed. The caller fills m_texts before DoModal and reads them after IDOK.
#include "chat/quick_replies.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QListWidget;

class CQuickReplyDlg : public QDialog, public MessageWindow {
public:
    explicit CQuickReplyDlg(QWidget* parent = nullptr);
    ~CQuickReplyDlg() override;
    int DoModal();
    // The list's selection changed: the edited text is kept and the chosen reply shown.
    void OnSelChange();
    void OnOK();

    QuickReplyTexts m_texts;

private:
    // Shows the limit message; the edit box keeps its text.
    void RefuseLongText();

    std::unique_ptr<QuickReplyEditing> m_editing;
    QListWidget* m_list;
    QLineEdit* m_edit;
};
