#pragma once
// The editor of one spam-filter rule "屏蔽垃圾信息设置": the content, the three conditions, the action
// and the reply sent back when the rule blocks.
#include "common/settings_records.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLineEdit;

class CSpamRuleDlg : public QDialog, public MessageWindow {
public:
    explicit CSpamRuleDlg(QWidget* parent = nullptr);
    ~CSpamRuleDlg() override;
    // Shows m_rule (a new rule starts with the defaults) and runs modally.
    int DoModal();
    void OnInitDialog();
    void OnOK();

    BOOL m_bNew = TRUE;
    SpamRuleRecord m_rule;

private:
    QLineEdit* m_content;
    QLineEdit* m_reply;
    std::array<QComboBox*, 4> m_lists{};  // scope, match, files, action
};
