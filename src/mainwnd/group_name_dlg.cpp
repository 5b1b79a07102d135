/*
 * Shows small modal forms that pass their data through public fields. The caller sets the fields
 * and calls DoModal, which copies them into the controls and runs the dialog. OnOK trims and
 * checks the text, and on a bad entry it shows a message and leaves the dialog open. Only a good
 * entry is written back before accept, so a cancelled dialog leaves the caller's fields as they
 * were.
 */
#include "mainwnd/group_name_dlg.h"

#include "common/buddy_groups.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kNameEdit = 1078;
constexpr int kNewNameEdit = 1079;
constexpr int kAfterOthers = 1162;
constexpr int kBeforeOthers = 1163;

void Tell(HWND owner, const char* text)
{
    MessageBox(owner, text, "提示", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

CGroupNameDlg::CGroupNameDlg(QWidget* parent)
    : QDialog(parent),
      m_nameEdit(DialogEdit(this, kNameEdit, kMaxBuddyGroupNameLength)),
      m_after(new QRadioButton(GbkToQString("插入其它组后面"), this)),
      m_before(new QRadioButton(GbkToQString("插入其它组前面"), this))
{
    setWindowTitle(GbkToQString("新增组名"));
    CreateWindowHandle();
    m_after->setObjectName(QString::number(kAfterOthers));
    m_before->setObjectName(QString::number(kBeforeOthers));
    auto* form = new QFormLayout;
    form->addRow(GbkToQString("组名称:"), m_nameEdit);
    form->addRow(QString(), m_after);
    form->addRow(QString(), m_before);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
}

CGroupNameDlg::~CGroupNameDlg()
{
    DestroyWindow();
}

int CGroupNameDlg::DoModal()
{
    // Read here and not in the constructor, so the caller has to set m_bNewGroup between the two.
    if (!m_bNewGroup) {
        setWindowTitle(GbkToQString("合并后的组名"));
        m_after->hide();
        m_before->hide();
    }
    // Any position other than 0 ticks m_before, which makes that the choice for the default of 1.
    SetEditText(m_nameEdit, m_strName);
    (m_nPosition == 0 ? m_after : m_before)->setChecked(true);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CGroupNameDlg::OnOK()
{
    const std::string name = TrimGroupName(EditText(m_nameEdit));
    if (name.empty()) {
        Tell(GetSafeHwnd(), "您还没有输入要新增的组名呢。");
        return;
    }
    m_strName = name;
    // For a merged group the buttons are hidden, so m_nPosition keeps the value the caller gave
    // it.
    if (m_bNewGroup) m_nPosition = m_after->isChecked() ? 0 : 1;
    // Ends exec with Accepted, which DoModal turns into IDOK.
    accept();
}

CEditGroupNameDlg::CEditGroupNameDlg(QWidget* parent)
    : QDialog(parent),
      m_oldEdit(DialogEdit(this, kNameEdit, kMaxBuddyGroupNameLength)),
      m_newEdit(DialogEdit(this, kNewNameEdit, kMaxBuddyGroupNameLength))
{
    setWindowTitle(GbkToQString("修改组名称"));
    CreateWindowHandle();
    m_oldEdit->setReadOnly(true);
    auto* form = new QFormLayout;
    form->addRow(GbkToQString("原组名:"), m_oldEdit);
    form->addRow(GbkToQString("新组名:"), m_newEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
}

CEditGroupNameDlg::~CEditGroupNameDlg()
{
    DestroyWindow();
}

int CEditGroupNameDlg::DoModal()
{
    SetEditText(m_oldEdit, m_strOldName);
    SetEditText(m_newEdit, m_strNewName);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CEditGroupNameDlg::OnOK()
{
    const std::string name = TrimGroupName(EditText(m_newEdit));
    if (name.empty()) {
        Tell(GetSafeHwnd(), "您还没有输入要修改后的组名呢。");
        return;
    }
    // The comparison is exact, so a change of letter case alone counts as a new name. Whether
    // another group already has the name is not checked here.
    if (name == m_strOldName) {
        Tell(GetSafeHwnd(), "修改后的组名跟没修改之前的组名一样呢。");
        return;
    }
    m_strNewName = name;
    accept();
}
