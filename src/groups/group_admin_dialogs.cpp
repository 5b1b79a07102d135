/*
 * Builds and runs three modal dialogs for group rooms: a role and password prompt, an editor of a
 * room's texts, and a tick list of members. For the editor and the member list the caller fills
 * public fields first, and DoModal copies them into the controls before it starts the event loop.
 * OnOK reads the controls back into public fields, and accept() is what makes DoModal return IDOK;
 * a failed check returns early and leaves the dialog open. The caller acts on the fields
 * afterwards.
 */
#include "groups/group_admin_dialogs.h"

#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "controls/user_list_ctrl.h"
#include "groups/group_dialog_parts.h"
#include "groups/member_check_list.h"
#include "groups/new_group_rules.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Control numbers: Radio() sets its number as the object name, and the read-only edits pass theirs
// to DialogEdit.
constexpr int kOwnerRadio = 1162;
constexpr int kAdministratorRadio = 1058;
constexpr int kMemberRadio = 1059;
constexpr int kModifiedEdit = 1199;
constexpr int kLastModifierEdit = 1198;
constexpr int kCreatedEdit = 1197;
constexpr int kOwnerNameEdit = 1196;

QLineEdit* ReadOnlyEdit(QWidget* dialog, int id)
{
    QLineEdit* edit = DialogEdit(dialog, id, 255);
    // Read-only blocks the user's typing, not text set by the program, so OnInitDialog can still
    // fill the field.
    edit->setReadOnly(true);
    return edit;
}

QRadioButton* Radio(QWidget* dialog, int id, const char* text)
{
    auto* radio = new QRadioButton(GbkToQString(text), dialog);
    radio->setObjectName(QString::number(id));
    return radio;
}

}  // namespace

// ---- The password prompt ----

CGroupPasswordDlg::CGroupPasswordDlg(GroupRole start, QWidget* parent)
    : QDialog(parent),
      m_owner(Radio(this, kOwnerRadio, "群主")),
      m_administrator(Radio(this, kAdministratorRadio, "管理员")),
      m_member(Radio(this, kMemberRadio, "成员")),
      m_passwordEdit(GroupPasswordEdit(this, kGroupAdminEdit))
{
    setWindowTitle(GbkToQString("请输入群主密码或管理员密码"));
    auto* roles = new QButtonGroup(this);
    auto* roleRow = new QHBoxLayout;
    for (QRadioButton* radio : {m_owner, m_administrator, m_member}) {
        roles->addButton(radio);
        roleRow->addWidget(radio);
        QObject::connect(radio, &QRadioButton::clicked, this, [this] { OnRoleChanged(); });
    }
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(new QLabel(GbkToQString("密码:"), this));
    passwordRow->addWidget(m_passwordEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(roleRow);
    layout->addLayout(passwordRow);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
    (start == GroupRole::kOwner ? m_owner : start == GroupRole::kAdministrator ? m_administrator : m_member)
        ->setChecked(true);
    // setChecked does not emit clicked, so the starting role is applied by hand. This must come
    // before the focus test, which depends on the enabled state set here.
    OnRoleChanged();
    if (m_passwordEdit->isEnabled()) m_passwordEdit->setFocus();
}

int CGroupPasswordDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CGroupPasswordDlg::OnRoleChanged()
{
    // Member is the fallback when neither of the other two radios is checked.
    m_role = m_owner->isChecked() ? GroupRole::kOwner
             : m_administrator->isChecked() ? GroupRole::kAdministrator
                                            : GroupRole::kMember;
    m_passwordEdit->setEnabled(m_role != GroupRole::kMember);
    // A password typed before switching to member is dropped, so OnOK returns an empty one with
    // that role.
    if (m_role == GroupRole::kMember) m_passwordEdit->clear();
}

void CGroupPasswordDlg::OnOK()
{
    // Takes the role from the radios again, so that a radio checked by the program, without a
    // click, counts too.
    OnRoleChanged();
    m_password = EditText(m_passwordEdit);
    accept();
}

// ---- The information editor ----

CGroupInfoDlg::CGroupInfoDlg(QWidget* parent)
    : QDialog(parent),
      m_nameEdit(DialogEdit(this, kGroupNameEdit, 49)),
      m_numberEdit(ReadOnlyEdit(this, kGroupNumberEdit)),
      m_adminEdit(GroupPasswordEdit(this, kGroupAdminEdit)),
      m_adminConfirmEdit(GroupPasswordEdit(this, kGroupAdminConfirmEdit)),
      m_ownerEdit(GroupPasswordEdit(this, kGroupOwnerEdit)),
      m_ownerConfirmEdit(GroupPasswordEdit(this, kGroupOwnerConfirmEdit)),
      m_introEdit(DialogTextBox(this, kGroupIntroEdit, 63)),
      m_noticeEdit(DialogTextBox(this, kGroupNoticeEdit, 255)),
      m_modifiedEdit(ReadOnlyEdit(this, kModifiedEdit)),
      m_lastModifierEdit(ReadOnlyEdit(this, kLastModifierEdit)),
      m_createdEdit(ReadOnlyEdit(this, kCreatedEdit)),
      m_ownerNameEdit(ReadOnlyEdit(this, kOwnerNameEdit))
{
    setWindowTitle(GbkToQString("修改群资料"));
    // The message box in OnOK uses this handle as its owner.
    CreateWindowHandle();
    m_introEdit->setFixedHeight(44);
    m_noticeEdit->setFixedHeight(60);
    // A form: Tab goes on to the next field.
    m_introEdit->setTabChangesFocus(true);
    m_noticeEdit->setTabChangesFocus(true);
    auto* grid = new QGridLayout;
    // The call returns the next free row; each note below takes one row across all four columns.
    int line = AddGroupInfoGrid(this, grid,
                                {{"群号码:", m_numberEdit, "群名称:", m_nameEdit},
                                 {"群主密码:", m_ownerEdit, "密码确定:", m_ownerConfirmEdit},
                                 {"管理员密码:", m_adminEdit, "密码确定:", m_adminConfirmEdit},
                                 {"群主:", m_ownerNameEdit, "创建时间:", m_createdEdit},
                                 {"群资料最近修改人:", m_lastModifierEdit, "修改时间:", m_modifiedEdit}},
                                m_introEdit, m_noticeEdit);
    grid->addWidget(GroupDialogNote(this, "(注:群主的权限大于管理员的权限,群主用群主密码可以重新设置管理员密码)"), line++, 0, 1, 4);
    grid->addWidget(GroupDialogNote(this, "(注:管理员可以修改群资料(不能修改群主密码),增加或删除群成员)"), line++, 0, 1, 4);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
    resize(520, 380);
}

CGroupInfoDlg::~CGroupInfoDlg()
{
    // Done here because the QDialog part and its child widgets still exist; the base destructors
    // run only after this body.
    DestroyWindow();
}

int CGroupInfoDlg::DoModal()
{
    // Filled here rather than in the constructor, because the caller sets the public fields
    // between construction and this call.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CGroupInfoDlg::OnInitDialog()
{
    SetGroupDialogIcon(*this);
    SetEditText(m_nameEdit, m_texts.name);
    SetTextBoxText(m_introEdit, m_texts.introduction);
    SetTextBoxText(m_noticeEdit, m_texts.notice);
    // The confirmation starts as a copy of the password, so a pair the owner leaves alone still
    // agrees.
    for (QLineEdit* edit : {m_adminEdit, m_adminConfirmEdit}) SetEditText(edit, m_texts.adminPassword);
    for (QLineEdit* edit : {m_ownerEdit, m_ownerConfirmEdit}) SetEditText(edit, m_texts.ownerPassword);
    SetEditText(m_numberEdit, m_number);
    SetEditText(m_ownerNameEdit, m_owner);
    SetEditText(m_createdEdit, m_created);
    SetEditText(m_modifiedEdit, m_modified);
    SetEditText(m_lastModifierEdit, m_lastModifier);
    const bool readOnly = !m_ownerEdits;
    // The fields made by ReadOnlyEdit are not in these lists, so they stay read-only for the owner
    // too.
    for (QLineEdit* edit : {m_nameEdit, m_adminEdit, m_adminConfirmEdit, m_ownerEdit, m_ownerConfirmEdit})
        edit->setReadOnly(readOnly);
    for (QPlainTextEdit* box : {m_introEdit, m_noticeEdit}) box->setReadOnly(readOnly);
}

void CGroupInfoDlg::OnOK()
{
    // OK then gives IDCANCEL just as Cancel does, so the caller sees no edit to act on.
    if (!m_ownerEdits) {
        // Viewing only: nothing is read back.
        reject();
        return;
    }
    // The values go in by position, notice before introduction and administrator password before
    // owner password. Nearly all are plain text, so two swapped ones would still compile. Only the
    // name is trimmed here, and only at its end.
    const GroupInfoTexts texts{TextBoxText(m_noticeEdit), TextBoxText(m_introEdit),
                               std::string(TrimRightWhiteSpace(EditText(m_nameEdit))), EditText(m_adminEdit),
                               EditText(m_ownerEdit)};
    // Here the owner's pair comes before the administrator's, the reverse of the order in texts.
    const NewGroupEntries entries{texts.name, texts.ownerPassword, EditText(m_ownerConfirmEdit),
                                  texts.adminPassword, EditText(m_adminConfirmEdit)};
    // Null means the entries passed. On an error m_texts keeps its earlier values and the dialog
    // stays open for correction.
    if (const char* error = NewGroupEntriesError(entries)) {
        TellUser(GetSafeHwnd(), error);
        return;
    }
    m_texts = texts;
    accept();
}

// ---- The member manager ----

CGroupMembersDlg::CGroupMembersDlg(QWidget* parent) : QDialog(parent), m_list(new CUserListCtrl(this))
{
    setWindowTitle(GbkToQString("管理群成员"));
    CreateWindowHandle();
    m_list->setObjectName(QString::number(kGroupCandidateList));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    // The three ticking buttons hand SetMemberChecks a function from a row's present tick to its
    // new one; only the inverting one looks at the present tick.
    AddDialogButtons(this, buttons,
                     {{kGroupRefreshButton, "刷新", [this] { OnRefresh(); }},
                      {kGroupCheckAllButton, "全选", [this] { SetMemberChecks(*m_list, [](BOOL) { return TRUE; }); }},
                      {kGroupCheckNoneButton, "全不选", [this] { SetMemberChecks(*m_list, [](BOOL) { return FALSE; }); }},
                      {kGroupInvertButton, "反向选择",
                       [this] { SetMemberChecks(*m_list, [](BOOL on) { return on ? FALSE : TRUE; }); }}});
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addWidget(GroupDialogNote(this, "注:(正使用飞鸽或已设置不允许加入群的用户不可见)"));
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
    resize(520, 400);
}

CGroupMembersDlg::~CGroupMembersDlg()
{
    DestroyWindow();
}

int CGroupMembersDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CGroupMembersDlg::OnInitDialog()
{
    SetUpMemberCheckList(*m_list);
    SetGroupDialogIcon(*this);
    // The members are remembered from the caller's ticks before the user can change any: OnRefresh
    // restores these ticks and OnOK measures the changes against them.
    m_initialMembers.clear();
    for (const MemberCandidateRow& row : m_candidates)
        if (row.selected) m_initialMembers.push_back(row);
    FillMemberCheckList(*m_list, m_candidates);
}

void CGroupMembersDlg::OnRefresh()
{
    if (!m_rebuildRows) return;
    m_candidates = m_rebuildRows();
    // Members are matched by key, since the rebuilt list may hold other rows or another order.
    // Ticks changed since opening are not kept: if A was a member and the user has ticked B, a
    // refresh shows A ticked and B not.
    for (MemberCandidateRow& row : m_candidates) {
        row.selected = FALSE;
        for (const MemberCandidateRow& member : m_initialMembers)
            if (FixedFieldText(member.memberKey) == FixedFieldText(row.memberKey)) row.selected = TRUE;
    }
    FillMemberCheckList(*m_list, m_candidates);
}

void CGroupMembersDlg::OnOK()
{
    // Ticks and candidates are paired by position, so m_candidates must be the rows the list was
    // last filled with. A candidate beyond the end of ticks counts as not ticked.
    const std::vector<BOOL> ticks = MemberChecks(*m_list);
    for (std::size_t i = 0; i < m_candidates.size(); ++i)
        m_candidates[i].selected = i < ticks.size() && ticks[i] ? TRUE : FALSE;
    // With A and B as initial members and B and C ticked now, C is added and A removed. The result
    // counts only after IDOK: a refusal or a No leaves the dialog open, and the next OK works it
    // out anew.
    m_changes = DiffMembers(m_candidates, m_initialMembers);
    const std::string refusal = OwnerRemovalRefusal(m_changes, m_ownerKey, m_ownerActs);
    if (!refusal.empty()) {
        TellUser(GetSafeHwnd(), refusal);
        return;
    }
    // With nothing changed there is nothing to confirm; the caller gets IDOK with empty changes.
    if (m_changes.Empty()) {
        accept();
        return;
    }
    // Answering No keeps the dialog open with the ticks as they are.
    if (MessageBox(GetSafeHwnd(), MemberChangeQuestion(m_changes).c_str(), "提示", MB_YESNO | MB_ICONQUESTION) ==
        IDYES)
        accept();
}
