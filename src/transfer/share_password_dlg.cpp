/*
 * Asks for the old password and twice for the new one, then stores the result in the settings.
 * DoModal expects m_pSettings to be set and makes the old field read-only when no password exists.
 * OnOK has the input checked against a copy, and only an accepted change reaches the settings and
 * is saved. Input that fails the check keeps the dialog open for another try, whereas a failed
 * save closes it.
 */
#include "transfer/share_password_dlg.h"

#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "transfer/my_share_list.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr std::size_t kPasswordBytes = 48;

QLineEdit* PasswordEdit(QWidget* dialog, int id)
{
    QLineEdit* edit = DialogEdit(dialog, id, kPasswordBytes);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

}  // namespace

CSharePasswordDlg::CSharePasswordDlg(QWidget* parent)
    : QDialog(parent), m_old(PasswordEdit(this, 1149)), m_new(PasswordEdit(this, 1079)), m_repeated(PasswordEdit(this, 1080))
{
    setWindowTitle(GbkToQString("文件共享密码"));
    CreateWindowHandle();
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(GbkToQString("提示:设置文件共享密码的用途是其他用户需要用密码才能访问您的共享文件。"), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto* grid = new QGridLayout;
    int row = 0;
    // The spelled-out std::pair in the first entry fixes the element type, and the bare braces
    // after it convert to that.
    for (const auto& [label, edit] : {std::pair{"旧密码：", m_old}, {"新密码：", m_new}, {"新密码：", m_repeated}}) {
        grid->addWidget(new QLabel(GbkToQString(label), this), row, 0);
        grid->addWidget(edit, row++, 1);
    }
    layout->addLayout(grid);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
}

CSharePasswordDlg::~CSharePasswordDlg()
{
    DestroyWindow();
}

// IDOK does not prove that the password changed, since OnOK accepts the dialog after a failed save
// as well.
int CSharePasswordDlg::DoModal()
{
    m_old->setReadOnly(m_pSettings == nullptr || m_pSettings->FileSharePwd[0] == '\0');
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSharePasswordDlg::OnOK()
{
    if (m_pSettings == nullptr) {
        MessageBox(GetSafeHwnd(), "密码修改失败！", "提示", MB_OK | MB_ICONINFORMATION);
        accept();
        return;
    }
    // ChangeSharePassword works on this copy, so the settings keep their password when the input
    // is turned down.
    std::string stored = m_pSettings->FileSharePwd;
    switch (ChangeSharePassword(EditText(m_old), EditText(m_new), EditText(m_repeated), &stored)) {
        case SharePasswordChange::kRepeatDiffers:
            MessageBox(GetSafeHwnd(), "两次新密码输入不一致，请重新输入！", "提示", MB_OK | MB_ICONWARNING);
            return;
        case SharePasswordChange::kOldWrong:
            MessageBox(GetSafeHwnd(), "旧密码输入错误，请重新输入！", "提示", MB_OK | MB_ICONWARNING);
            return;
        case SharePasswordChange::kChanged:
            break;
    }
    // Taken before the overwrite, because a failed save has to put this value back.
    const std::string previous = m_pSettings->FileSharePwd;
    CopyStringN(m_pSettings->FileSharePwd, stored.c_str(), sizeof m_pSettings->FileSharePwd);
    if (m_pSettings->Save(kSaveMainValues, TRUE, FALSE)) {
        MessageBox(GetSafeHwnd(), "密码修改成功！", "提示", MB_OK | MB_ICONINFORMATION);
    } else {
        // Not stored: the old password stays in force, as the message says.
        CopyStringN(m_pSettings->FileSharePwd, previous.c_str(), sizeof m_pSettings->FileSharePwd);
        MessageBox(GetSafeHwnd(), "密码修改失败！", "提示", MB_OK | MB_ICONWARNING);
    }
    accept();
}
