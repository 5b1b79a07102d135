#pragma once
// Page "屏蔽垃圾信息设置": the spam-filter rules in their order, added, changed and deleted through
// the rule editor. The page works on its own copy; OK puts the copy into the settings.
#include "common/settings_records.h"
#include "settingsui/settings_page.h"

class QTableWidget;

class CSpamFilterPage : public CSettingsPage {
public:
    explicit CSpamFilterPage(QWidget* parent = nullptr);
    void Load() override;
    BOOL Apply() override;
    void FillRuleList();
    void OnAddRule();
    void OnChangeRule();
    void OnDeleteRule();

    std::vector<SpamRuleRecord> m_rules;

private:
    // The rule equal to `rule` other than the one at `except`; -1 when there is none.
    int FindSameRule(const SpamRuleRecord& rule, int except) const;
    int SelectedRow(const char* missingText);

    QTableWidget* m_list;
};
