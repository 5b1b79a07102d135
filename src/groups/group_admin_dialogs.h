#pragma once
// The modal dialogs of a group room's administration: the password prompt (320) that asks who the
// user is, the information editor (321) and the member manager (322). They only collect what the user
// chose; the administration procedures decide and act (group_admin_procedures.h).
#include "groups/group_admin_rules.h"
#include "groups/member_candidate_row.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class CUserListCtrl;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

// "请输入群主密码或管理员密码": owner (1162), administrator (1058) or member (1059), and the password
// (1080), which only the owner and the administrator type. It starts on the role given, with the
// password field focused when that role types one.
class CGroupPasswordDlg : public QDialog {
public:
    explicit CGroupPasswordDlg(GroupRole start, QWidget* parent = nullptr);
    int DoModal();
    void OnRoleChanged();
    void OnOK();

    GroupRole m_role = GroupRole::kMember;
    std::string m_password;

    QRadioButton* m_owner;
    QRadioButton* m_administrator;
    QRadioButton* m_member;
    QLineEdit* m_passwordEdit;
};

// "修改群资料": the room's texts and passwords, editable only when the owner edits; the number, the
// dates, the last modifier and the owner are always read-only.
class CGroupInfoDlg : public QDialog, public MessageWindow {
public:
    explicit CGroupInfoDlg(QWidget* parent = nullptr);
    ~CGroupInfoDlg() override;
    // IDOK (the entries checked and read back into m_texts) or IDCANCEL.
    int DoModal();
    void OnOK();

    // Set by the caller before DoModal.
    bool m_ownerEdits = false;
    GroupInfoTexts m_texts;
    std::string m_number, m_owner, m_created, m_modified, m_lastModifier;

    QLineEdit* m_nameEdit;           // 1049
    QLineEdit* m_numberEdit;         // 1195
    QLineEdit* m_adminEdit;          // 1080
    QLineEdit* m_adminConfirmEdit;   // 1081
    QLineEdit* m_ownerEdit;          // 1084
    QLineEdit* m_ownerConfirmEdit;   // 1085
    QPlainTextEdit* m_introEdit;     // 1082
    QPlainTextEdit* m_noticeEdit;    // 1083
    QLineEdit* m_modifiedEdit;       // 1199
    QLineEdit* m_lastModifierEdit;   // 1198
    QLineEdit* m_createdEdit;        // 1197
    QLineEdit* m_ownerNameEdit;      // 1196

private:
    void OnInitDialog();
};

// "管理群成员": the candidates ticked where they are members; OK gives the added and removed rows.
class CGroupMembersDlg : public QDialog, public MessageWindow {
public:
    explicit CGroupMembersDlg(QWidget* parent = nullptr);
    ~CGroupMembersDlg() override;
    int DoModal();
    // The candidates rebuilt (ticked by the initial members' keys).
    void OnRefresh();
    void OnOK();

    // Set by the caller before DoModal: the rows, how to rebuild them, and who the user acts as.
    std::vector<MemberCandidateRow> m_candidates;
    std::function<std::vector<MemberCandidateRow>()> m_rebuildRows;
    bool m_ownerActs = false;
    std::string m_ownerKey;
    // After IDOK.
    MemberChanges m_changes;

    CUserListCtrl* m_list;  // 1093

private:
    void OnInitDialog();
    std::vector<MemberCandidateRow> m_initialMembers;
};
