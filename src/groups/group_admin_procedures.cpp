/*
 * Each command runs its modal dialogs in a fixed order: the password prompt, then the editor or
 * member manager, and only after that second dialog's OK a call that publishes or sends. Cancel
 * and refusal both arrive as an empty optional, so one early return covers them. The record is
 * passed by value, so a command keeps its own copy while its dialogs are open.
 */
#include "groups/group_admin_procedures.h"

#include "common/date_time_text.h"
#include "groups/group_admin_actions.h"
#include "groups/group_admin_dialogs.h"
#include "groups/group_member_trust.h"
#include "platform/message_box.h"

#include <optional>
#include <string>

namespace {

// The prompt's answer for the task; nothing after Cancel or a refusal, which the user is told.
std::optional<std::pair<GroupRole, AdminGrant>> AskWhoAdministers(QWidget* parent, const GroupRecord& record,
                                                                  const std::string& localKey, AdminTask task)
{
    CGroupPasswordDlg prompt(StartingRole(record, localKey, task), parent);
    if (prompt.DoModal() != IDOK) return std::nullopt;
    // The role is read back from the prompt because the user may have left the one StartingRole
    // preselected.
    const AdminGrant grant = GrantAdministration(record, prompt.m_role, prompt.m_password, localKey, task);
    // kView passes through here, since the information editor still opens read-only for it.
    if (grant == AdminGrant::kWrongPassword || grant == AdminGrant::kNoRight) {
        MessageBox(nullptr, RefusalText(grant, prompt.m_role, task).c_str(), "提示", MB_OK | MB_ICONINFORMATION);
        return std::nullopt;
    }
    return std::make_pair(prompt.m_role, grant);
}

}  // namespace

void RunModifyGroupInfo(QWidget* parent, GroupAdminActions& actions, GroupRecord record)
{
    const auto answer = AskWhoAdministers(parent, record, actions.LocalMemberKey(), AdminTask::kGroupInfo);
    if (!answer) return;
    const bool ownerEdits = answer->second == AdminGrant::kEdit;
    CGroupInfoDlg editor(parent);
    editor.m_ownerEdits = ownerEdits;
    editor.m_texts = InfoTextsFor(record, ownerEdits);
    editor.m_number = std::to_string(record.id);
    editor.m_owner = actions.NamedMember(RecordText(record.owner));
    editor.m_created = RecordDateText(record.created);
    editor.m_modified = RecordDateText(record.modified);
    editor.m_lastModifier = actions.NamedMember(RecordText(record.lastModifier));
    // OK in a read-only editor ends like Cancel. Its password texts were left empty, and
    // ApplyInfoTexts would store them as blank passwords.
    if (editor.DoModal() != IDOK || !ownerEdits) return;
    GroupRecord edited = record;
    bool renamed = false;
    if (!ApplyInfoTexts(edited, editor.m_texts, LocalOleDateNow(), &renamed)) return;
    actions.PublishRecord(edited, renamed);
}

void RunManageMembers(QWidget* parent, GroupAdminActions& actions, GroupRecord record)
{
    const auto answer = AskWhoAdministers(parent, record, actions.LocalMemberKey(), AdminTask::kMembers);
    if (!answer) return;
    CGroupMembersDlg dialog(parent);
    // No check for kEdit is needed: for kMembers every other grant was refused in the prompt. The
    // chosen role counts, so an owner who picked administrator acts as one.
    dialog.m_ownerActs = answer->first == GroupRole::kOwner;
    dialog.m_ownerKey = OwnerMemberKey(record);
    dialog.m_candidates = actions.MemberRows(record.id);
    const DWORD groupId = record.id;
    dialog.m_rebuildRows = [&actions, groupId] { return actions.MemberRows(groupId); };
    if (dialog.DoModal() != IDOK) return;
    actions.SendMemberChanges(record, dialog.m_changes);
}
