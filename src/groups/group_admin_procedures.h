#pragma once
// The two administration commands of a group room, the same from the group panel's menu and the
// group window's buttons: the password prompt, then the information editor or the member manager,
// then what the owner's (or, for members, the administrator's) choice does.
#include "groups/group_record.h"

class GroupAdminActions;
class QWidget;

// "修改群资料": only the owner on the owner's machine edits; everyone else sees the record read-only.
void RunModifyGroupInfo(QWidget* parent, GroupAdminActions& actions, GroupRecord record);
// "管理成员": the owner and the administrator tick the members; members are refused.
void RunManageMembers(QWidget* parent, GroupAdminActions& actions, GroupRecord record);
