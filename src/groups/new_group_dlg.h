#pragma once
// The modal dialog "新建群" (319): the user names a new group room, sets its two passwords,
// introduction and notice, and ticks its first members among the candidate rows. It only checks
// what was entered and marks the chosen rows; the group panel builds the group and invites.
#include "groups/member_candidate_row.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class CBuddyList;
class CMsgManager;
class CUserListCtrl;
class QLineEdit;
class QPlainTextEdit;

class CNewGroupDlg : public QDialog, public MessageWindow {
public:
    // The engine's host list gives the refreshed rows, its network manager (the engine's own pointer,
    // read at each use) the local address; without a network manager the dialog refreshes nothing and
    // accepts nothing.
    CNewGroupDlg(const CBuddyList& hosts, CMsgManager* const& manager, QWidget* parent = nullptr);
    ~CNewGroupDlg() override;

    // IDOK or IDCANCEL; after IDOK the texts hold what was entered and the rows' selected flags the
    // choice (the local user's row always chosen).
    int DoModal();
    void OnRefresh();
    void OnCheckAll();
    void OnCheckNone();
    void OnCheckInvert();
    void OnOK();

    // Set by the caller before DoModal.
    std::string m_strGroupNumber;
    std::vector<MemberCandidateRow> m_rows;
    // What the user entered, read back on OK.
    std::string m_strName, m_strIntroduction, m_strNotice;
    std::string m_strOwnerPassword, m_strOwnerConfirmation;
    std::string m_strAdminPassword, m_strAdminConfirmation;

    QLineEdit* m_numberEdit;         // 1195
    QLineEdit* m_nameEdit;           // 1049
    QLineEdit* m_ownerEdit;          // 1084
    QLineEdit* m_ownerConfirmEdit;   // 1085
    QLineEdit* m_adminEdit;          // 1080
    QLineEdit* m_adminConfirmEdit;   // 1081
    QPlainTextEdit* m_introEdit;     // 1082
    QPlainTextEdit* m_noticeEdit;    // 1083
    CUserListCtrl* m_list;           // 1093

private:
    void OnInitDialog();
    void FillList();
    void ReadEntries();
    // The local user's address, 0 without the network manager.
    DWORD LocalAddress() const;

    const CBuddyList& m_hosts;
    CMsgManager* const& m_manager;
};
