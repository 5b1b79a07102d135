/*
 * Shows one edit field in a modal dialog and passes its text through m_strReply, which the caller
 * sets before DoModal and reads after it.
 */
#include "mainwnd/auto_reply_dlg.h"

#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kReplyEdit = 1067;

}  // namespace

CAutoReplyDlg::CAutoReplyDlg(QWidget* parent)
    : QDialog(parent), m_replyEdit(DialogEdit(this, kReplyEdit, kMaxAutoReplyBytes))
{
    setWindowTitle(GbkToQString("自定义自动回复内容"));
    CreateWindowHandle();
    m_replyEdit->setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_replyEdit);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
}

CAutoReplyDlg::~CAutoReplyDlg()
{
    DestroyWindow();
}

int CAutoReplyDlg::DoModal()
{
    // Refilled on every run, so text left by a cancelled run does not come back.
    SetEditText(m_replyEdit, m_strReply);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CAutoReplyDlg::OnOK()
{
    // Only OK writes the member; cancelling leaves it as it was.
    m_strReply = EditText(m_replyEdit);
    accept();
}
