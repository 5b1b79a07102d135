/*
 * Runs the modal form for a new group room and hands the result back in public members. The caller
 * fills the group number and candidate rows, then calls DoModal, which loads them into the widgets
 * before the event loop starts. The buttons change the ticks in the list widget, and OnOK copies
 * texts and ticks back once the entries pass the checks. Rows and list items must stay in the same
 * order, so a change of m_rows is followed by FillList.
 */
#include "groups/new_group_dlg.h"

#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "controls/artwork.h"
#include "controls/dialog_fields.h"
#include "controls/user_list_ctrl.h"
#include "groups/group_dialog_parts.h"
#include "groups/group_tree_rows.h"
#include "groups/member_check_list.h"
#include "groups/new_group_rules.h"
#include "net/buddy_list.h"
#include "net/msg_manager.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// The host list and the manager pointer are held by reference, so both must outlive the dialog.
// Because the pointer itself is referenced, a manager that goes away while the dialog is open is
// seen as null at the next use.
CNewGroupDlg::CNewGroupDlg(const CBuddyList& hosts, CMsgManager* const& manager, QWidget* parent)
    : QDialog(parent),
      m_numberEdit(DialogEdit(this, kGroupNumberEdit, 15)),
      m_nameEdit(DialogEdit(this, kGroupNameEdit, 49)),
      m_ownerEdit(GroupPasswordEdit(this, kGroupOwnerEdit)),
      m_ownerConfirmEdit(GroupPasswordEdit(this, kGroupOwnerConfirmEdit)),
      m_adminEdit(GroupPasswordEdit(this, kGroupAdminEdit)),
      m_adminConfirmEdit(GroupPasswordEdit(this, kGroupAdminConfirmEdit)),
      m_introEdit(DialogTextBox(this, kGroupIntroEdit, 63)),
      m_noticeEdit(DialogTextBox(this, kGroupNoticeEdit, 255)),
      m_list(new CUserListCtrl(this)),
      m_hosts(hosts),
      m_manager(manager)
{
    setWindowTitle(GbkToQString("新建群"));
    // Paired with DestroyWindow in the destructor.
    CreateWindowHandle();
    m_numberEdit->setReadOnly(true);
    m_list->setObjectName(QString::number(kGroupCandidateList));
    m_introEdit->setFixedHeight(44);
    m_noticeEdit->setFixedHeight(60);

    auto* info = new QGroupBox(GbkToQString("群资料设置"), this);
    auto* grid = new QGridLayout(info);
    // The returned value is the grid row where the two notes below start, so rows added to the
    // table move them down without further edits.
    const int line = AddGroupInfoGrid(this, grid,
                                      {{"群号码:", m_numberEdit, "群名称:", m_nameEdit},
                                       {"群主密码:", m_ownerEdit, "密码确定:", m_ownerConfirmEdit},
                                       {"管理员密码:", m_adminEdit, "密码确定:", m_adminConfirmEdit}},
                                      m_introEdit, m_noticeEdit);
    grid->addWidget(GroupDialogNote(this, "(注:群主的权限大于管理员的权限,群主用群主密码可以重新设置或修改管理员密码)"), line, 0, 1, 4);
    grid->addWidget(GroupDialogNote(this, "(注:管理员可以修改群资料(不能修改群主密码),增加或删除群成员)"), line + 1, 0, 1, 4);

    auto* members = new QGroupBox(GbkToQString("群成员设置(正使用飞鸽或不允许加入群的不可见)"), this);
    auto* memberLayout = new QVBoxLayout(members);
    memberLayout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    AddDialogButtons(this, buttons,
                     {{kGroupRefreshButton, "刷新", [this] { OnRefresh(); }},
                      {kGroupCheckAllButton, "全选", [this] { OnCheckAll(); }},
                      {kGroupCheckNoneButton, "全不选", [this] { OnCheckNone(); }},
                      {kGroupInvertButton, "反向选择", [this] { OnCheckInvert(); }}});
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

// Initialisation happens here and not in the constructor because m_strGroupNumber and m_rows are
// set by the caller between the two.
int CNewGroupDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CNewGroupDlg::OnInitDialog()
{
    SetUpMemberCheckList(*m_list);
    SetGroupDialogIcon(*this);
    SetEditText(m_numberEdit, m_strGroupNumber);
    FillList();
}

void CNewGroupDlg::FillList()
{
    FillMemberCheckList(*m_list, m_rows);
}

// In network order like the rows' addresses, so the two can be compared directly.
DWORD CNewGroupDlg::LocalAddress() const
{
    return m_manager != nullptr ? m_manager->Identity().address : 0;
}

// Replaces the rows and with them the user's ticks: afterwards just a row with the local address
// is ticked. The text fields keep what was typed.
void CNewGroupDlg::OnRefresh()
{
    if (m_manager == nullptr) return;
    // A local copy of the identity keeps the key text behind c_str() alive for the whole call
    // below.
    const LocalIdentity own = m_manager->Identity();
    // Refreshed rows leave the local group out, as a fresh look at the host list.
    m_rows = CandidateRowsFromHostList(m_hosts, own.macText.c_str(), own.address, CandidateFields{});
    FillList();
}

// The three tick commands touch the list widget alone; the selected flags in m_rows stay as they
// are until OnOK.
void CNewGroupDlg::OnCheckAll()
{
    SetMemberChecks(*m_list, [](BOOL) { return TRUE; });
}

void CNewGroupDlg::OnCheckNone()
{
    SetMemberChecks(*m_list, [](BOOL) { return FALSE; });
}

void CNewGroupDlg::OnCheckInvert()
{
    // Maps any nonzero tick to FALSE, so the result is a proper BOOL whatever nonzero value the
    // list reports.
    SetMemberChecks(*m_list, [](BOOL checked) { return checked ? FALSE : TRUE; });
}

void CNewGroupDlg::ReadEntries()
{
    // Trailing white space is cut from the name, so a name of blanks reaches the check as empty.
    // The passwords are passed on as typed.
    m_strName = std::string(TrimRightWhiteSpace(EditText(m_nameEdit)));
    m_strOwnerPassword = EditText(m_ownerEdit);
    m_strOwnerConfirmation = EditText(m_ownerConfirmEdit);
    m_strAdminPassword = EditText(m_adminEdit);
    m_strAdminConfirmation = EditText(m_adminConfirmEdit);
    m_strIntroduction = TextBoxText(m_introEdit);
    m_strNotice = TextBoxText(m_noticeEdit);
}

// Each failed check returns without accept(), which leaves the dialog open for correction. The
// text members have been overwritten by then, so callers should use them just after IDOK.
void CNewGroupDlg::OnOK()
{
    if (m_manager == nullptr) return;
    ReadEntries();
    const NewGroupEntries entries{m_strName, m_strOwnerPassword, m_strOwnerConfirmation, m_strAdminPassword,
                                  m_strAdminConfirmation};
    // A null result means the entries are acceptable; otherwise it is the message to show. This
    // runs before the ticks are read, so a rejected entry leaves the rows' flags untouched.
    if (const char* error = NewGroupEntriesError(entries)) {
        TellUser(GetSafeHwnd(), error);
        return;
    }
    // Ticks are matched to m_rows by position. The local address goes along so that the user's own
    // row counts as chosen even when its tick was cleared.
    if (MarkChosenRows(m_rows, MemberChecks(*m_list), LocalAddress()) == 0) {
        TellUser(GetSafeHwnd(), kNoMemberChosenText);
        return;
    }
    // Ends exec() with Accepted, which DoModal reports as IDOK.
    accept();
}
