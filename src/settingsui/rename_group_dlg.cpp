/*
 * Runs a modal dialog that shows one group name and returns another. The caller fills m_names and
 * m_strOldName, calls DoModal and reads m_strNewName only after IDOK.
 */
#include "settingsui/rename_group_dlg.h"

#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kNamesBox = 1045;
constexpr int kOldNameEdit = 1078;
constexpr std::size_t kMaxGroupName = 49;

}  // namespace

CRenameGroupDlg::CRenameGroupDlg(QWidget* parent)
    : QDialog(parent), m_namesBox(new QComboBox(this)), m_oldNameEdit(DialogEdit(this, kOldNameEdit, kMaxGroupName))
{
    setWindowTitle(GbkToQString("更改组名"));
    CreateWindowHandle();
    m_namesBox->setObjectName(QString::number(kNamesBox));
    m_oldNameEdit->setReadOnly(true);
    auto* fields = new QFormLayout;
    fields->addRow(GbkToQString("原组名:"), m_oldNameEdit);
    fields->addRow(GbkToQString("新组名:"), m_namesBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
}

CRenameGroupDlg::~CRenameGroupDlg()
{
    // Counterpart of CreateWindowHandle in the constructor.
    DestroyWindow();
}

int CRenameGroupDlg::DoModal()
{
    // Cleared first, so that a second DoModal on the same object does not list the names twice.
    m_namesBox->clear();
    for (const std::string& name : m_names)
        m_namesBox->addItem(GbkToQString(name));
    SetEditText(m_oldNameEdit, m_strOldName);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CRenameGroupDlg::OnOK()
{
    // Taken before accept() ends exec(), so the name is ready when DoModal returns. With no names
    // offered it is empty; on cancel it keeps its earlier value.
    m_strNewName = QStringToGbk(m_namesBox->currentText());
    accept();
}
