#pragma once
// The group panel's rules that need no window: the message-mode commands of its menu, the id and the
// record of a new group, and the main window's width.
#include "groups/group_record.h"
#include "groups/new_group_rules.h"
#include "platform/win_types.h"

#include <functional>
#include <string>

// The commands of the submenu "群消息设置" and the message mode each one chooses.
struct MessageModeCommand {
    UINT command;
    int mode;
    const char* text;
};
inline constexpr MessageModeCommand kMessageModeCommands[] = {
    {32946, 0, "接收并提示消息"},       {32947, 1, "自动弹出消息"},       {32948, 2, "消息来时只显示消息数目"},
    {32951, 3, "消息框提示信息内容"}, {32949, 4, "阻止一切该群的消息"},
};
// The mode of a command of the submenu, -1 for any other command.
int MessageModeOfCommand(UINT command);

// Draws ids until one is free: 0 and the ids taken count as taken.
DWORD DrawNewGroupId(const std::function<DWORD()>& draw, const std::function<bool(DWORD)>& taken);

// What the new-group dialog gave, besides the chosen rows.
struct NewGroupTexts {
    std::string name, introduction, notice, ownerPassword, adminPassword;
};
// The record a new group starts with: everything zero or empty but the id, the texts, the owner and
// last modifier ("nickname(member key)") and both dates.
GroupRecord MakeNewGroupRecord(DWORD id, const NewGroupTexts& texts, const std::string& nickname,
                               const std::string& localKey, double now);

// The main window's rectangle given back its remembered width by the group folder. Side 0 (the
// web pane moved the left edge): the right edge stays while left + width stays within the desktop's
// right edge, else the left edge stays. Side 1: the right edge stays while right - width lies at or
// left of the desktop's left edge, else the left edge stays.
RECT GroupFolderRestoredRect(const RECT& window, int width, int side, int desktopLeft, int desktopRight);
