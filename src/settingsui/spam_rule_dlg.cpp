/*
 * Edits a single spam rule in a modal dialog. The caller sets m_bNew and, for an existing rule,
 * m_rule, then calls DoModal, which fills the controls and runs the dialog; after IDOK the caller
 * reads the result from m_rule. The combo box index is itself the stored value, so the order of
 * the text arrays and of m_lists ties the controls to the record.
 */
#include "settingsui/spam_rule_dlg.h"

#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "settingsui/spam_rule_texts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr std::size_t kMaxTextBytes = 256;
// An index into kSpamActionTexts; reordering those texts changes what a new rule starts with.
constexpr int kNewRuleAction = 3;  // "屏蔽并保存内容(提示信息)"

// The array's size is deduced, so a list gets exactly the entries of its text array, in
// stored-value order.
template <std::size_t N>
QComboBox* ChoiceList(QWidget* dialog, int id, const std::array<const char*, N>& texts)
{
    auto* list = new QComboBox(dialog);
    list->setObjectName(QString::number(id));
    for (const char* text : texts)
        list->addItem(GbkToQString(text));
    return list;
}

// Keeps a stored value without an entry from leaving the box empty: 7 in a list of two selects
// entry 0.
void SelectOrFirst(QComboBox* list, int value)
{
    list->setCurrentIndex(value >= 0 && value < list->count() ? value : 0);
}

}  // namespace

CSpamRuleDlg::CSpamRuleDlg(QWidget* parent)
    : QDialog(parent), m_content(DialogEdit(this, 1078, kMaxTextBytes)), m_reply(DialogEdit(this, 1163, kMaxTextBytes))
{
    CreateWindowHandle();
    // This order is fixed: OnInitDialog, OnOK and the group titles below all address the boxes by
    // position 0 to 3.
    m_lists = {ChoiceList(this, 1045, kSpamScopeTexts), ChoiceList(this, 1046, kSpamMatchTexts),
               ChoiceList(this, 1047, kSpamFileTexts), ChoiceList(this, 1048, kSpamActionTexts)};
    auto* layout = new QVBoxLayout(this);
    auto* content = new QGroupBox(GbkToQString("信息内容"), this);
    (new QVBoxLayout(content))->addWidget(m_content);
    layout->addWidget(content);
    auto* conditions = new QGridLayout;
    const char* titles[] = {"条件一", "条件二", "条件三", "当条件满足时"};
    for (int i = 0; i < 4; ++i) {
        auto* box = new QGroupBox(GbkToQString(titles[i]), this);
        (new QVBoxLayout(box))->addWidget(m_lists[static_cast<std::size_t>(i)]);
        // Fills a two by two grid row by row: box 2 goes to row 1, column 0, and box 3 to row 1,
        // column 1.
        conditions->addWidget(box, i / 2, i % 2);
    }
    layout->addLayout(conditions);
    auto* reply = new QGroupBox(GbkToQString("通知对方该信息已屏蔽，如下面内容为空时，不通知对方"), this);
    auto* replyRow = new QHBoxLayout(reply);
    replyRow->addWidget(new QLabel(GbkToQString("通知内容为:"), reply));
    replyRow->addWidget(m_reply, 1);
    layout->addWidget(reply);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
}

CSpamRuleDlg::~CSpamRuleDlg()
{
    DestroyWindow();
}

int CSpamRuleDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSpamRuleDlg::OnInitDialog()
{
    // Only the four choices are reset for a new rule; content and reply are shown as m_rule holds
    // them.
    if (m_bNew) {
        setWindowTitle(GbkToQString("增加屏蔽垃圾信息"));
        m_rule.broadcastCondition = m_rule.matchMode = m_rule.fileCondition = 0;
        m_rule.action = kNewRuleAction;
    } else {
        setWindowTitle(GbkToQString("修改屏蔽垃圾信息"));
    }
    SelectOrFirst(m_lists[0], m_rule.broadcastCondition);
    SelectOrFirst(m_lists[1], m_rule.matchMode);
    SelectOrFirst(m_lists[2], m_rule.fileCondition);
    SelectOrFirst(m_lists[3], m_rule.action);
    SetEditText(m_content, std::string(FixedFieldText(m_rule.content)));
    SetEditText(m_reply, std::string(FixedFieldText(m_rule.note)));
}

void CSpamRuleDlg::OnOK()
{
    // A box without a selection reports -1. Checking all four first means nothing is written to
    // m_rule until the whole input is usable.
    for (const QComboBox* list : m_lists) {
        if (list->currentIndex() < 0) {
            MessageBox(GetSafeHwnd(), "您还没有选择.", "提示", MB_OK | MB_ICONINFORMATION);
            return;
        }
    }
    // The copy is bounded by the record's field, not by the edit's limit.
    CopyStringN(m_rule.content, EditText(m_content).c_str(), sizeof m_rule.content);
    CopyStringN(m_rule.note, EditText(m_reply).c_str(), sizeof m_rule.note);
    m_rule.broadcastCondition = m_lists[0]->currentIndex();
    m_rule.matchMode = m_lists[1]->currentIndex();
    m_rule.fileCondition = m_lists[2]->currentIndex();
    m_rule.action = m_lists[3]->currentIndex();
    // Ends exec() with Accepted, which DoModal turns into IDOK.
    accept();
}
