#pragma once
// What the group panel uses of the application above it, given by the main window that makes the
// panel: the held groups, what it uses of the engine (GroupEngineContext: its host list, network
// manager and settings), the views the group commands reach, and the windows it opens. A null
// pointer, an empty function or no engine leaves the command that needs it doing nothing, as the
// panel did before the application was there.
#include "groups/group_engine_context.h"
#include "platform/win_types.h"

#include <functional>
#include <optional>

class GroupStore;
class GroupViewsPort;
class QWidget;
struct BuddyRecord;

// The main window's width before the web pane widened it; side 0: the pane moved the left edge.
struct RememberedWidth {
    int width = 0;
    int side = 0;
};

struct GroupPanelLinks {
    GroupStore* groups = nullptr;
    std::optional<GroupEngineContext> engine;
    GroupViewsPort* views = nullptr;
    // The member's one-to-one chat window, opened shown.
    std::function<void(BuddyRecord* member)> openChatWith;
    // The file-sending window addressed to the group's members.
    std::function<void(DWORD groupId)> sendFileToMembers;
    // The user leaves the held group: the departure is announced and the room forgotten.
    std::function<void(DWORD groupId)> leaveGroup;
    // The main window, and the width to give it back (none while the web pane never widened it).
    QWidget* mainWindow = nullptr;
    std::function<std::optional<RememberedWidth>()> rememberedWidth;
};
