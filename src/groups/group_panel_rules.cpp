/*
 * Holds the panel's decisions that need neither window nor store: which mode a command means, a
 * new group's id and record, and the main window's restored position. The functions keep no state
 * and get everything as arguments, the random source and the test for taken ids included.
 */
#include "groups/group_panel_rules.h"

#include "common/string_helpers.h"

int MessageModeOfCommand(UINT command)
{
    for (const MessageModeCommand& entry : kMessageModeCommands)
        if (entry.command == command) return entry.mode;
    return -1;
}

// There is no limit on the attempts, so draw must be able to produce a nonzero id that is not
// taken.
DWORD DrawNewGroupId(const std::function<DWORD()>& draw, const std::function<bool(DWORD)>& taken)
{
    DWORD id = draw();
    while (id == 0 || taken(id))
        id = draw();
    return id;
}

GroupRecord MakeNewGroupRecord(DWORD id, const NewGroupTexts& texts, const std::string& nickname,
                               const std::string& localKey, double now)
{
    GroupRecord record;
    record.id = id;
    CopyStringN(record.name, texts.name.c_str(), sizeof record.name);
    CopyStringN(record.introduction, texts.introduction.c_str(), sizeof record.introduction);
    CopyStringN(record.notice, texts.notice.c_str(), sizeof record.notice);
    // Nickname "Li" and key "abc" give "Li(abc)". The creator is also recorded as the last
    // modifier.
    const std::string owner = nickname + "(" + localKey + ")";
    CopyStringN(record.owner, owner.c_str(), sizeof record.owner);
    CopyStringN(record.lastModifier, owner.c_str(), sizeof record.lastModifier);
    CopyStringN(record.ownerPassword, texts.ownerPassword.c_str(), sizeof record.ownerPassword);
    CopyStringN(record.adminPassword, texts.adminPassword.c_str(), sizeof record.adminPassword);
    record.created = now;
    record.modified = now;
    return record;
}

RECT GroupFolderRestoredRect(const RECT& window, int width, int side, int desktopLeft, int desktopRight)
{
    RECT rect = window;
    // With a window from 100 to 900, width 300 and a desktop from 0 to 1280, side 0 tests 400 <=
    // 1280 and keeps the right edge: 600 to 900. Any other side tests 600 <= 0, which fails, and
    // keeps the left edge: 100 to 400.
    const bool keepRight = side == 0 ? window.left + width <= desktopRight : window.right - width <= desktopLeft;
    if (keepRight)
        rect.left = rect.right - width;
    else
        rect.right = rect.left + width;
    return rect;
}
