/*
 * Runs the editor of the quick replies as a modal dialog around a QuickReplyEditing. DoModal
 * starts a new editing state from m_texts, each change of selection passes the edit box's text
 * through Switch, and OnOK copies the result back. Until that copy m_texts stays as the caller
 * filled it, so a cancelled dialog changes nothing.
 */
#include "chat/quick_reply_dlg.h"

#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int kReplyList = 1093;
constexpr int kReplyEdit = 1078;
constexpr const char* kSlotNames[kQuickReplyCount] = {"快捷回复一", "快捷回复二", "快捷回复三", "快捷回复四"};

}  // namespace

CQuickReplyDlg::CQuickReplyDlg(QWidget* parent)
    : QDialog(parent),
      m_list(new QListWidget(this)),
      m_edit(DialogEdit(this, kReplyEdit, kQuickReplyMaxBytes))
{
    setWindowTitle(GbkToQString("用户自定义快捷回复"));
    CreateWindowHandle();
    m_list->setObjectName(QString::number(kReplyList));
    auto* choose = new QGroupBox(GbkToQString("请选择"), this);
    (new QVBoxLayout(choose))->addWidget(m_list);
    auto* content = new QGroupBox(GbkToQString("快捷回复内容"), this);
    (new QVBoxLayout(content))->addWidget(m_edit);
    m_list->setFixedWidth(110);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(choose);
    boxes->addWidget(content, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
    resize(420, 200);
    // The selection, not the current row: a list that takes the focus gets a current row unselected.
    QObject::connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { OnSelChange(); });
}

CQuickReplyDlg::~CQuickReplyDlg()
{
    DestroyWindow();
}

int CQuickReplyDlg::DoModal()
{
    m_editing = std::make_unique<QuickReplyEditing>(m_texts);
    {
        // Without the blocker, emptying and refilling the list could run OnSelChange while the
        // rows are being replaced.
        const QSignalBlocker quiet(m_list);
        m_list->clear();
        for (const char* name : kSlotNames)
            m_list->addItem(GbkToQString(name));
        // The dialog opens with no reply chosen, which matches the new editing state's slot of -1
        // and the empty edit box.
        m_list->clearSelection();
    }
    SetEditText(m_edit, "");
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CQuickReplyDlg::OnSelChange()
{
    if (m_editing == nullptr) return;
    std::string shown;
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // No selection becomes row -1, for which Switch hands back an empty text.
    const int row = selected.isEmpty() ? -1 : m_list->row(selected.front());
    if (!m_editing->Switch(row, EditText(m_edit), &shown)) {
        RefuseLongText();
        // The list has already moved on, so the selection is put back on the slot still being
        // edited. With signals on, this would run OnSelChange again, which would refuse the same
        // text and show the message a second time.
        const QSignalBlocker quiet(m_list);
        m_list->setCurrentRow(m_editing->EditedSlot());
        return;
    }
    SetEditText(m_edit, shown);
}

void CQuickReplyDlg::OnOK()
{
    if (m_editing == nullptr || !m_editing->Finish(EditText(m_edit))) {
        RefuseLongText();
        return;
    }
    // The copy comes before accept, since the caller reads m_texts as soon as DoModal returns
    // IDOK.
    m_texts = m_editing->Texts();
    accept();
}

void CQuickReplyDlg::RefuseLongText()
{
    MessageBox(GetSafeHwnd(), "请输入不超过 " + std::to_string(kQuickReplyMaxBytes) + " 个字符。", "Tovik",
               MB_OK | MB_ICONWARNING);
    m_edit->setFocus();
}
