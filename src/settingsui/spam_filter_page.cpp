/*
 * Shows the spam rules as a table and edits them through a modal rule dialog. Load copies the
 * rules from the settings into m_rules, the add, change and delete handlers work on that copy, and
 * Apply writes it back. After each change the whole table is rebuilt from m_rules, which keeps
 * table row and vector index equal; the handlers depend on that when they turn a selection into a
 * rule.
 */
#include "settingsui/spam_filter_page.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "settingsui/spam_rule_dlg.h"
#include "settingsui/spam_rule_texts.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

void Tell(HWND owner, const char* text)
{
    MessageBox(owner, text, "提示", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

CSpamFilterPage::CSpamFilterPage(QWidget* parent)
    : CSettingsPage(378, "屏蔽垃圾信息设置", parent),
      m_list(DialogReportList(this, 1159,
                              {{"序号", 40}, {"屏蔽内容", 150}, {"条件一", 120}, {"条件二", 120}, {"条件三", 120},
                               {"执行", 150}, {"通知对方内容", 150}}))
{
    m_list->setMinimumHeight(300);
    Body()->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    AddDialogButtons(this, buttons, {
        {1001, "新增", [this] { OnAddRule(); }},
        {1002, "修改", [this] { OnChangeRule(); }},
        {1003, "删除", [this] { OnDeleteRule(); }},
    });
    Body()->addLayout(buttons);
    // The clicked cell is not passed on: OnChangeRule works on the selection, as it does for the
    // button.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { OnChangeRule(); });
}

void CSpamFilterPage::Load()
{
    m_rules = m_pSettings->RUBBISH_STR;
    FillRuleList();
}

void CSpamFilterPage::FillRuleList()
{
    // Dropping all rows also drops the selection, so the user has to select again after every
    // change.
    m_list->setRowCount(0);
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        const SpamRuleRecord& rule = m_rules[i];
        // The order must match the seven column titles given in the constructor. The first text is
        // the position counted from 1, so rule 0 shows as "1".
        const std::string texts[] = {
            std::to_string(i + 1),
            std::string(FixedFieldText(rule.content)),
            SpamScopeText(rule.broadcastCondition),
            SpamMatchText(rule.matchMode),
            SpamFileText(rule.fileCondition),
            SpamActionText(rule.action),
            std::string(FixedFieldText(rule.note)),
        };
        const int row = m_list->rowCount();
        m_list->insertRow(row);
        for (int column = 0; column < static_cast<int>(std::size(texts)); ++column)
            m_list->setItem(row, column, new QTableWidgetItem(GbkToQString(texts[column])));
    }
}

// A linear search that skips one index. OnAddRule passes -1, which no index equals, so every rule
// is compared.
int CSpamFilterPage::FindSameRule(const SpamRuleRecord& rule, int except) const
{
    for (std::size_t i = 0; i < m_rules.size(); ++i)
        if (static_cast<int>(i) != except && IsSameSpamRule(m_rules[i], rule)) return static_cast<int>(i);
    return -1;
}

int CSpamFilterPage::SelectedRow(const char* missingText)
{
    const QList<QTableWidgetItem*> selected = m_list->selectedItems();
    const int row = selected.isEmpty() ? -1 : selected.front()->row();
    // Also guards the vector access in the callers: a returned row that is not -1 is a valid index
    // into m_rules.
    if (row < 0 || row >= static_cast<int>(m_rules.size())) {
        Tell(GetSafeHwnd(), missingText);
        return -1;
    }
    return row;
}

void CSpamFilterPage::OnAddRule()
{
    CSpamRuleDlg editor(this);
    editor.m_bNew = TRUE;
    if (editor.DoModal() != IDOK) return;
    // The reply text is not compared, so a new rule that differs from a listed one only in its
    // reply is refused.
    if (FindSameRule(editor.m_rule, -1) >= 0) {
        Tell(GetSafeHwnd(), "您要增加的内容已存在列表中!");
        return;
    }
    m_rules.push_back(editor.m_rule);
    FillRuleList();
}

void CSpamFilterPage::OnChangeRule()
{
    const int row = SelectedRow("您还没有选择要修改的记录!");
    if (row < 0) return;
    CSpamRuleDlg editor(this);
    editor.m_bNew = FALSE;
    // The dialog edits its own copy, so cancelling or a refused duplicate leaves the listed rule
    // as it was.
    editor.m_rule = m_rules[static_cast<std::size_t>(row)];
    if (editor.DoModal() != IDOK) return;
    // The edited row is left out of the search; otherwise confirming a rule unchanged, or with
    // only a new reply, would clash with itself.
    if (FindSameRule(editor.m_rule, row) >= 0) {
        Tell(GetSafeHwnd(), "您要修改的内容已存在列表中!");
        return;
    }
    m_rules[static_cast<std::size_t>(row)] = editor.m_rule;
    FillRuleList();
}

void CSpamFilterPage::OnDeleteRule()
{
    const int row = SelectedRow("您还没有选择要删除的记录!");
    if (row < 0) return;
    if (MessageBox(GetSafeHwnd(), "您是否真的要删除这条记录?", "提示", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // Later rules move up by one, and the refill renumbers them.
    m_rules.erase(m_rules.begin() + row);
    FillRuleList();
}

BOOL CSpamFilterPage::Apply()
{
    m_pSettings->RUBBISH_STR = m_rules;
    return TRUE;
}
