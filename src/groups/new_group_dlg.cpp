#include "groups/new_group_dlg.h"

#include "common/ip_address_text.h"
#include "common/string_helpers.h"
#include "controls/artwork.h"
#include "controls/user_list_columns.h"
#include "controls/user_list_ctrl.h"
#include "groups/group_tree_rows.h"
#include "groups/new_group_rules.h"
#include "controls/app_settings.h"
#include "controls/dialog_fields.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <arpa/inet.h>

namespace {

constexpr int kNumberEdit = 1195;
constexpr int kNameEdit = 1049;
constexpr int kOwnerEdit = 1084;
constexpr int kOwnerConfirmEdit = 1085;
constexpr int kAdminEdit = 1080;
constexpr int kAdminConfirmEdit = 1081;
constexpr int kIntroEdit = 1082;
constexpr int kNoticeEdit = 1083;
constexpr int kListId = 1093;
constexpr int kRefreshButton = 1001;
constexpr int kCheckAllButton = 1002;
constexpr int kCheckNoneButton = 1003;
constexpr int kInvertButton = 1004;
constexpr UINT kFallbackIcon = 128;

QLineEdit* PasswordEdit(QWidget* dialog, int id)
{
    QLineEdit* edit = DialogEdit(dialog, id, 15);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QLabel* Note(QWidget* dialog, const char* text)
{
    auto* note = new QLabel(GbkToQString(text), dialog);
    note->setWordWrap(true);
    return note;
}

void Tell(HWND owner, const char* text)
{
    MessageBox(owner, text, "提示", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

CNewGroupDlg::CNewGroupDlg(const CMsgEngine* engine, QWidget* parent)
    : QDialog(parent),
      m_numberEdit(DialogEdit(this, kNumberEdit, 15)),
      m_nameEdit(DialogEdit(this, kNameEdit, 49)),
      m_ownerEdit(PasswordEdit(this, kOwnerEdit)),
      m_ownerConfirmEdit(PasswordEdit(this, kOwnerConfirmEdit)),
      m_adminEdit(PasswordEdit(this, kAdminEdit)),
      m_adminConfirmEdit(PasswordEdit(this, kAdminConfirmEdit)),
      m_introEdit(DialogTextBox(this, kIntroEdit, 63)),
      m_noticeEdit(DialogTextBox(this, kNoticeEdit, 255)),
      m_list(new CUserListCtrl(this)),
      m_pEngine(engine)
{
    setWindowTitle(GbkToQString("新建群"));
    CreateWindowHandle();
    m_numberEdit->setReadOnly(true);
    m_list->setObjectName(QString::number(kListId));
    m_introEdit->setFixedHeight(44);
    m_noticeEdit->setFixedHeight(60);

    auto* info = new QGroupBox(GbkToQString("群资料设置"), this);
    auto* grid = new QGridLayout(info);
    const auto label = [this](const char* text) { return new QLabel(GbkToQString(text), this); };
    const struct {
        const char* leftLabel;
        QWidget* left;
        const char* rightLabel;
        QWidget* right;
    } pairs[] = {{"群号码:", m_numberEdit, "群名称:", m_nameEdit},
                 {"群主密码:", m_ownerEdit, "密码确定:", m_ownerConfirmEdit},
                 {"管理员密码:", m_adminEdit, "密码确定:", m_adminConfirmEdit}};
    int line = 0;
    for (const auto& pair : pairs) {
        grid->addWidget(label(pair.leftLabel), line, 0);
        grid->addWidget(pair.left, line, 1);
        grid->addWidget(label(pair.rightLabel), line, 2);
        grid->addWidget(pair.right, line, 3);
        ++line;
    }
    grid->addWidget(label("群简介:"), 3, 0);
    grid->addWidget(m_introEdit, 3, 1, 1, 3);
    grid->addWidget(label("群公告:"), 4, 0);
    grid->addWidget(m_noticeEdit, 4, 1, 1, 3);
    grid->addWidget(Note(this, "(注:群主的权限大于管理员的权限,群主用群主密码可以重新设置或修改管理员密码)"), 5, 0, 1, 4);
    grid->addWidget(Note(this, "(注:管理员可以修改群资料(不能修改群主密码),增加或删除群成员)"), 6, 0, 1, 4);

    auto* members = new QGroupBox(GbkToQString("群成员设置(正使用飞鸽或不允许加入群的不可见)"), this);
    auto* memberLayout = new QVBoxLayout(members);
    memberLayout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    AddDialogButtons(this, buttons,
                     {{kRefreshButton, "刷新", [this] { OnRefresh(); }},
                      {kCheckAllButton, "全选", [this] { OnCheckAll(); }},
                      {kCheckNoneButton, "全不选", [this] { OnCheckNone(); }},
                      {kInvertButton, "反向选择", [this] { OnCheckInvert(); }}});
    buttons->addStretch();
    memberLayout->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(members, 1);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
    resize(560, 560);
}

CNewGroupDlg::~CNewGroupDlg()
{
    DestroyWindow();
}

int CNewGroupDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CNewGroupDlg::OnInitDialog()
{
    m_list->SetExtendedStyle(m_list->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES |
                             LVS_EX_TRACKSELECT | LVS_EX_FULLROWSELECT);
    m_list->UseAppImageList(FALSE);
    m_list->SetColumns("123456");
    const ImageList* images = AppHeadImages(FALSE);
    if (images != nullptr && images->size() > kGroupImage)
        setWindowIcon(QIcon(images->at(kGroupImage)));
    else
        setWindowIcon(LoadIconResourceSizes(kFallbackIcon));
    SetEditText(m_numberEdit, m_strGroupNumber);
    FillList();
}

void CNewGroupDlg::FillList()
{
    const ImageList* images = AppHeadImages(FALSE);
    const int imageCount = images != nullptr ? static_cast<int>(images->size()) : 0;
    m_list->setRowCount(0);
    for (MemberCandidateRow& row : m_rows) {
        if (row.icon >= imageCount) row.icon = 1;
        const std::vector<std::string> fields = {
            std::string(FixedFieldText(row.displayName)), std::string(FixedFieldText(row.hostName)),
            std::string(FixedFieldText(row.userName)),    std::string(FixedFieldText(row.peerGroup)),
            std::string(FixedFieldText(row.localGroup)),  FormatIpAddress(ntohl(row.address)),
        };
        const int index = m_list->GetItemCount();
        m_list->SetRow(index, kUserFieldCount - 1, &fields, row.icon);
        m_list->SetCheck(index, row.selected);
    }
    m_list->AutoSizeColumns();
}

DWORD CNewGroupDlg::LocalAddress() const
{
    const CMsgManager* manager = m_pEngine != nullptr ? m_pEngine->m_pMsgManager : nullptr;
    return manager != nullptr ? manager->m_localAddress : 0;
}

void CNewGroupDlg::OnRefresh()
{
    if (m_pEngine == nullptr || m_pEngine->m_pMsgManager == nullptr) return;
    const CMsgManager& manager = *m_pEngine->m_pMsgManager;
    // Refreshed rows leave the local group out, as a fresh look at the host list.
    m_rows = CandidateRowsFromHostList(m_pEngine->m_buddyList, manager.m_macText, manager.m_localAddress,
                                       CandidateFields{});
    FillList();
}

void CNewGroupDlg::SetChecks(const std::function<BOOL(BOOL)>& newCheck)
{
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        m_list->SetCheck(row, newCheck(m_list->GetCheck(row)));
}

void CNewGroupDlg::OnCheckAll()
{
    SetChecks([](BOOL) { return TRUE; });
}

void CNewGroupDlg::OnCheckNone()
{
    SetChecks([](BOOL) { return FALSE; });
}

void CNewGroupDlg::OnCheckInvert()
{
    SetChecks([](BOOL checked) { return checked ? FALSE : TRUE; });
}

void CNewGroupDlg::ReadEntries()
{
    m_strName = std::string(TrimRightWhiteSpace(EditText(m_nameEdit)));
    m_strOwnerPassword = EditText(m_ownerEdit);
    m_strOwnerConfirmation = EditText(m_ownerConfirmEdit);
    m_strAdminPassword = EditText(m_adminEdit);
    m_strAdminConfirmation = EditText(m_adminConfirmEdit);
    m_strIntroduction = TextBoxText(m_introEdit);
    m_strNotice = TextBoxText(m_noticeEdit);
}

void CNewGroupDlg::OnOK()
{
    if (m_pEngine == nullptr || m_pEngine->m_pMsgManager == nullptr) return;
    ReadEntries();
    const NewGroupEntries entries{m_strName, m_strOwnerPassword, m_strOwnerConfirmation, m_strAdminPassword,
                                  m_strAdminConfirmation};
    if (const char* error = NewGroupEntriesError(entries)) {
        Tell(GetSafeHwnd(), error);
        return;
    }
    std::vector<BOOL> ticks;
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        ticks.push_back(m_list->GetCheck(row));
    if (MarkChosenRows(m_rows, ticks, LocalAddress()) == 0) {
        Tell(GetSafeHwnd(), kNoMemberChosenText);
        return;
    }
    accept();
}
