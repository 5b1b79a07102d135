#include "groups/group_chat_layout.h"

#include "chat/chat_dlg_ids.h"

namespace {

int Trunc(double value)
{
    return static_cast<int>(value);
}

ControlPlacement Place(UINT id, int x, int y, int width, int height)
{
    return ControlPlacement{id, RECT{x, y, x + width, y + height}};
}

}  // namespace


std::vector<ControlPlacement> GroupChatPlacements(int W, int H, int S, int I)
{
    const int C = W - S;  // the left edge of the member column
    const int Y = H - I;  // the splitter line
    const int bottomRow = H - 24;
    const int toolRow = Y - 27;
    // Kept as a double so the tree's quarter and three-quarter shares are truncated only once.
    // With H = 435 it is 400: the tree starts at 158, is 270 high and ends at 428.
    const double column = H - 35;
    std::vector<ControlPlacement> places = {
        Place(kChatMessageView, 3, 58, C - 6, Y - 88),
        Place(kInputSplitterPlace, 3, Y, C - 6, 1),
        Place(kSideSplitterPlace, C - 2, 35, 1, H - 35),
        Place(kChatInput, 3, Y + 3, C - 6, I - 35),
        Place(kChatLogButton, 3, bottomRow, 60, 18),
        Place(kChatAllLogs, 65, bottomRow, 60, 18),
        Place(kGroupPlugin, 127, bottomRow, 30, 18),
        Place(kChatClose, C - 163, bottomRow, 73, 18),
        Place(kChatSend, C - 85, bottomRow, 73, 18),
        Place(kChatSendOptions, C - 11, bottomRow, 8, 18),
        Place(kGroupModifyData, 4, 3, 86, 32),
        Place(kGroupManageMembers, 91, 3, 86, 32),
        Place(kChatFont, 7, toolRow, 50, 25),
        Place(kChatFaces, 61, toolRow, 50, 25),
        Place(kChatCapture, 113, toolRow, 50, 25),
        Place(kChatCaptureOptions, 164, Y - 23, 9, 19),
        Place(kChatSendPicture, 174, toolRow, 80, 25),
        Place(kChatDoodleMode, 254, toolRow, 76, 25),
        Place(kGroupMemberTree, C + 5, Trunc(0.25 * column + 58.0), S - 8, Trunc(0.75 * column - 30.0)),
    };
    // The button starts at W - 56, which in a narrower column would lie left of the column's edge.
    if (S >= 56)
        places.push_back(Place(kGroupRefreshMembers, W - 56, Trunc(0.25 * column + 38.0), 52, 16));
    else
        places.push_back(Place(kGroupRefreshMembers, 0, 0, 0, 0));
    return places;
}

GroupChatStrips GroupChatStripsFor(int W, int H, int S)
{
    const int C = W - S;
    const int Q = Trunc(0.25 * (H - 35));
    // Truncating before multiplying by 4 makes the notice grow in steps of four pixels. H = 435
    // gives (100 - 20) x 0.2 = 16, so the bottom is 137.
    const int noticeBottom = 73 + 4 * Trunc((0.25 * (H - 35) - 20.0) * 0.2);
    return GroupChatStrips{
        RECT{3, 38, C, 55},
        RECT{C + 3, 35, W, 55},
        RECT{C + 3, 35 + Q, W, 55 + Q},
        RECT{C + 8, 35 + Q, C + 88, 55 + Q},
        RECT{C + 3, 57, W, noticeBottom},
    };
}

RECT GroupMemberCountArea(int W, int H, int S)
{
    return RECT{W - S, 35, W, Trunc(H / 3.0) + 20};
}

BOOL MoveGroupChatSplitter(BOOL horizontal, POINT point, int W, int H, int* memberWidth, int* inputHeight)
{
    if (!horizontal) {
        // The limits differ in kind: 300 itself passes, 50 does not. For W = 800, x may run from
        // 300 to 749, giving S from 500 down to 51. A refused point leaves the stored width
        // untouched.
        if (point.x < 300 || W - point.x <= 50) return FALSE;
        *memberWidth = W - point.x;
        return TRUE;
    }
    if (point.y < 100 || H - point.y <= 60) return FALSE;
    *inputHeight = H - point.y;
    return TRUE;
}

POINT GroupChatStartPosition(RECT work, int width, int height, int dx, int dy)
{
    const int workWidth = work.right - work.left;
    const int workHeight = work.bottom - work.top;
    // A window larger than the work area makes the centring term negative, so it can start outside
    // that area.
    return POINT{work.left + (workWidth - width) / 2 - dx, work.top + (workHeight - height) / 2 + dy};
}
