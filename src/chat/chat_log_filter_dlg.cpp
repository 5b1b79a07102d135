/*
 * Lets the user choose which names must match and how far back the history goes, and hands the
 * choice over in m_filter. DoModal copies the filter into the controls, runs the dialog, and
 * copies the controls back only after OK. The range travels as the index of a radio button, 0 for
 * today up to 4 for all time, so the order of the texts fixes the meaning of the number.
 */
#include "chat/chat_log_filter_dlg.h"

#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kFirstRangeButton = 1162;
// One text for each button, in the order of the range numbers; the constructor indexes this array
// by the size of m_buttons, so both must have the same length.
constexpr const char* kRangeTexts[] = {"今天的聊天记录", "最近两天的聊天记录", "最近一个星期的记录", "最近一个月的记录",
                                       "所有时间的聊天记录"};

}  // namespace

ChatLogRangeBox::ChatLogRangeBox(QWidget* parent) : QGroupBox(GbkToQString("日期过滤条件"), parent)
{
    auto* layout = new QVBoxLayout(this);
    // The group is exclusive by default, so checking one button clears the one checked before.
    auto* group = new QButtonGroup(this);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i] = new QRadioButton(GbkToQString(kRangeTexts[i]), this);
        m_buttons[i]->setObjectName(QString::number(kFirstRangeButton + static_cast<int>(i)));
        group->addButton(m_buttons[i]);
        layout->addWidget(m_buttons[i]);
    }
    // Checks a button from the start, so the box opens with a choice made.
    SetRange(0);
}

int ChatLogRangeBox::Range() const
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->isChecked()) return static_cast<int>(i);
    return 0;
}

void ChatLogRangeBox::SetRange(int range)
{
    // A number outside 0 to 4 is ignored and the present choice stays, so DoModal would then
    // return that choice after OK in place of the number it was given.
    if (range >= 0 && range < static_cast<int>(m_buttons.size())) m_buttons[static_cast<std::size_t>(range)]->setChecked(true);
}

CChatLogFilterDlg::CChatLogFilterDlg(QWidget* parent)
    : QDialog(parent),
      m_groupEqual(DialogCheckBox(this, 1087, "组 名相等")),
      m_hostEqual(DialogCheckBox(this, 1088, "主机名相等")),
      m_ipEqual(DialogCheckBox(this, 1079, "IP地址相等")),
      m_loginEqual(DialogCheckBox(this, 1089, "登录名相等")),
      m_userEqual(DialogCheckBox(this, 1086, "用户名相等")),
      m_macEqual(DialogCheckBox(this, 1080, "MAC地址相等")),
      m_range(new ChatLogRangeBox(this))
{
    setWindowTitle(GbkToQString("设置过滤条件"));
    auto* names = new QGroupBox(GbkToQString("日志过滤条件"), this);
    auto* grid = new QGridLayout(names);
    // Adding the boxes to this grid makes them children of the group box, although they were
    // created with the dialog as parent.
    grid->addWidget(m_userEqual, 0, 0);
    grid->addWidget(m_groupEqual, 0, 1);
    grid->addWidget(m_hostEqual, 1, 0);
    grid->addWidget(m_loginEqual, 1, 1);
    grid->addWidget(m_ipEqual, 2, 0);
    grid->addWidget(m_macEqual, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(names);
    layout->addWidget(m_range);
    layout->addLayout(OkCancelRow(this, [this] { accept(); }));
}

int CChatLogFilterDlg::DoModal()
{
    // Set on every call, so changes left in the controls by a cancelled run do not show up in the
    // next one.
    m_groupEqual->setChecked(m_filter.groupEqual);
    m_hostEqual->setChecked(m_filter.hostEqual);
    m_ipEqual->setChecked(m_filter.ipEqual);
    m_loginEqual->setChecked(m_filter.loginEqual);
    m_userEqual->setChecked(m_filter.userEqual);
    m_macEqual->setChecked(m_filter.macEqual);
    m_range->SetRange(m_filter.range);
    // Leaves before the first write to m_filter, so after a cancel the caller still has its old
    // values.
    if (exec() != QDialog::Accepted) return IDCANCEL;
    m_filter.groupEqual = m_groupEqual->isChecked();
    m_filter.hostEqual = m_hostEqual->isChecked();
    m_filter.ipEqual = m_ipEqual->isChecked();
    m_filter.loginEqual = m_loginEqual->isChecked();
    m_filter.userEqual = m_userEqual->isChecked();
    m_filter.macEqual = m_macEqual->isChecked();
    m_filter.range = m_range->Range();
    return IDOK;
}
