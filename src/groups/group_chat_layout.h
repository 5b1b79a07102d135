#pragma once
// Where the group chat window's controls go for a client size (W x H), a member-column width S and an
// input-area height I, and the strips its painting records. Pure geometry: the window applies it.
#include "chat/chat_layout.h"
#include "platform/win_types.h"

#include <vector>

// The group window's own controls; the ones it shares with the one-to-one window keep those ids
// (chat_dlg_ids.h): send, close, send options, chat logs, font, faces, capture, picture, doodle,
// the message view and the input box.
enum GroupChatControl : UINT {
    kGroupPlugin = 1084,
    kGroupDownloadPlugins = 33173,
    kGroupWebStrip = 1150,
    kGroupMemberTree = 1193,
    kGroupManageMembers = 1196,
    kGroupRefreshMembers = 1197,
    kGroupModifyData = 1198,
};

// Timers of the group window.
constexpr UINT_PTR kGroupRefreshLockTimer = 0x124;


// Every control's place in text mode; the splitters by kInputSplitterPlace and kSideSplitterPlace.
// The refresh button gets an empty rectangle when the column is narrower than 56 pixels.
std::vector<ControlPlacement> GroupChatPlacements(int clientWidth, int clientHeight, int memberWidth,
                                                  int inputHeight);

// The strips that painting draws and records: the title strip with the introduction, the member
// header with its count, and the notice under the column header.
struct GroupChatStrips {
    RECT title;         // (3, 38) to (C, 55)
    RECT columnHeader;  // (C + 3, 35) to (W, 55)
    RECT memberHeader;  // (C + 3, 35 + Q) to (W, 55 + Q)
    RECT memberCount;   // (C + 8, 35 + Q) to (C + 88, 55 + Q)
    RECT notice;        // (C + 3, 57) to (W, 73 + 4 trunc((Q - 20) x 0.2))
};
GroupChatStrips GroupChatStripsFor(int clientWidth, int clientHeight, int memberWidth);

// What a change of the member count repaints besides the recorded strips: the upper third of the
// member column, from y = 35 to trunc(H / 3) + 20.
RECT GroupMemberCountArea(int clientWidth, int clientHeight, int memberWidth);

// A splitter dragged to a point in client coordinates: the vertical bar sets S when at least 300 pixels
// stay on its left and more than 50 on its right, the horizontal one sets I when at least 100 stay
// above and more than 60 below. TRUE when a value changed.
BOOL MoveGroupChatSplitter(BOOL horizontal, POINT point, int clientWidth, int clientHeight, int* memberWidth,
                           int* inputHeight);

// The first place of a new window: centred in the work area, moved dx (60 to 79) left and dy (0 to 49)
// down.
POINT GroupChatStartPosition(RECT workArea, int width, int height, int dx, int dy);
