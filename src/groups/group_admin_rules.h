#pragma once
// Who may administer a group room and what an edit changes, window-free. The passwords travel in
// every member's copy of the record, so a password alone proves nothing: the room's record changes
// only from the owner's machine (the members refuse any other copy), and a removal takes effect only
// when the owner sends it (from anyone else it is a request the member may follow).
#include "groups/group_record.h"
#include "groups/member_candidate_row.h"

#include <string>
#include <vector>

// The choice of the password prompt.
enum class GroupRole : int { kOwner = 0, kAdministrator = 1, kMember = 2 };

// What an administration command may do after the prompt.
enum class AdminGrant {
    kEdit,           // the editor or the member manager opens for changes
    kView,           // the editor opens read-only; nothing is stored or sent
    kWrongPassword,  // "密码不正确!"
    kNoRight,        // "您无此权限!"
};

// The two administration commands.
enum class AdminTask { kGroupInfo, kMembers };

inline constexpr const char* kWrongPasswordText = "密码不正确!";
inline constexpr const char* kNoRightText = "您无此权限!";

// The owner passes with the owner password on the owner's own machine (its member key is the one in
// the owner field); the administrator with the administrator password may manage the members and
// view the record; a member may only view it. Passwords are compared whole, byte for byte.
AdminGrant GrantAdministration(const GroupRecord& record, GroupRole role, const std::string& typedPassword,
                               const std::string& localKey, AdminTask task);

// The role the prompt starts on: the owner's on the machine that made the room (its member key is the
// one in the owner field); elsewhere the administrator's for the member manager, which a member may
// not open, and the member's for the information, which a member may view.
GroupRole StartingRole(const GroupRecord& record, const std::string& localKey, AdminTask task);

// What the user reads when the prompt's answer is refused: the refusal and what can be done instead.
std::string RefusalText(AdminGrant grant, GroupRole role, AdminTask task);

// The editable texts of the information editor.
struct GroupInfoTexts {
    std::string notice, introduction, name;
    std::string adminPassword, ownerPassword;
};

// What the editor starts with: the record's texts; the password fields only for the owner, who may
// change them (empty for everyone else).
GroupInfoTexts InfoTextsFor(const GroupRecord& record, bool ownerEdits);

// The owner's edited texts copied into the record where they differ, each cut to its field; the
// modified date becomes now. False (and the record untouched) when nothing differed.
bool ApplyInfoTexts(GroupRecord& record, const GroupInfoTexts& texts, double now, bool* nameChanged);

// "%04d-%02d-%02d %02d:%02d:%02d" of a record's date; empty for a date no calendar has.
std::string RecordDateText(double oleDate);

// The ticks of the member manager turned into changes: ticked rows whose key no initial member has
// are added, unticked rows whose key an initial member has are removed (keys compared whole).
struct MemberChanges {
    std::vector<MemberCandidateRow> added, removed;
    bool Empty() const { return added.empty() && removed.empty(); }
};
MemberChanges DiffMembers(const std::vector<MemberCandidateRow>& candidates,
                          const std::vector<MemberCandidateRow>& initialMembers);

// The refusal when someone other than the owner would remove the owner; empty when the changes may
// go.
std::string OwnerRemovalRefusal(const MemberChanges& changes, const std::string& ownerKey, bool userIsOwner);
// "您是否要新增 %d 个成员，删除 %d 个成员?"
std::string MemberChangeQuestion(const MemberChanges& changes);
