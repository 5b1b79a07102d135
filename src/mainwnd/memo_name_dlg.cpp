#include "mainwnd/memo_name_dlg.h"

#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kOldNameEdit = 1078;
constexpr int kMemoNameEdit = 1079;
constexpr std::array<int, kMemoInfoFields> kFieldIds = {1240, 1164, 1165, 1166, 1167, 1168};
constexpr std::array<const char*, kMemoInfoFields> kFieldLabels = {
    "办公电话:", "住宅电话:", "手    机:", "邮    箱:", "地    址:", "其他信息:"};

}  // namespace

CMemoNameDlg::CMemoNameDlg(QWidget* parent)
    : QDialog(parent),
      m_oldNameEdit(DialogEdit(this, kOldNameEdit, kMaxMemoNameLength)),
      m_memoNameEdit(DialogEdit(this, kMemoNameEdit, kMaxMemoNameLength))
{
    setWindowTitle(GbkToQString("更改用户名"));
    CreateWindowHandle();
    m_oldNameEdit->setReadOnly(true);
    auto* names = new QFormLayout;
    names->addRow(GbkToQString("原用户名:"), m_oldNameEdit);
    names->addRow(GbkToQString("新用户名(姓名):"), m_memoNameEdit);
    names->addRow(QString(), new QLabel(GbkToQString("(注：如为空的话，则取消更改自定义用户名)"), this));
    auto* box = new QGroupBox(GbkToQString("对方资料信息"), this);
    auto* fields = new QFormLayout(box);
    for (int i = 0; i < kMemoInfoFields; ++i) {
        m_fieldEdits[i] = DialogEdit(this, kFieldIds[i], kMemoInfoLimits[i]);
        fields->addRow(GbkToQString(kFieldLabels[i]), m_fieldEdits[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(names);
    layout->addWidget(box);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
}

CMemoNameDlg::~CMemoNameDlg()
{
    DestroyWindow();
}

int CMemoNameDlg::DoModal()
{
    if (m_strOldName.empty()) setWindowTitle(GbkToQString("新增"));
    const MemoInfoFields fields = SplitMemoInfo(m_strInfo);
    for (int i = 0; i < kMemoInfoFields; ++i)
        SetEditText(m_fieldEdits[i], fields[i]);
    SetEditText(m_oldNameEdit, m_strOldName);
    SetEditText(m_memoNameEdit, m_strMemoName);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CMemoNameDlg::OnOK()
{
    const std::string name(TrimRightWhiteSpace(EditText(m_memoNameEdit)));
    MemoInfoFields fields;
    bool anyField = false;
    for (int i = 0; i < kMemoInfoFields; ++i) {
        fields[i] = std::string(TrimRightWhiteSpace(EditText(m_fieldEdits[i])));
        anyField = anyField || !fields[i].empty();
    }
    if (name.empty() && anyField) {
        MessageBox(
            GetSafeHwnd(),
            "由于该用户资料中还有信息，所以您不能取消修改备注名，备注名不能为空.如果您想取消更改用户名，"
            "请把该用户资料中的信息清空后再重试.",
            "提示", MB_OK | MB_ICONINFORMATION);
        m_memoNameEdit->setFocus();
        return;
    }
    m_strMemoName = name;
    m_strInfo = JoinMemoInfo(fields);
    accept();
}
