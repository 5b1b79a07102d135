/*
 * Turns a client size, a panel width and an input height into rectangles and keeps no state. The
 * functions share fixed distances with each other and with paintEvent, which draws bands and
 * frames around these places, so a number changed in one may have to change in the others. The
 * splitter function yields the width and height that the next placement takes in.
 */
#include "chat/multi_chat_layout.h"

#include "chat/chat_dlg_ids.h"

#include <algorithm>

namespace {

int Trunc(double value)
{
    return static_cast<int>(value);
}

}  // namespace

// For W = 800, H = 600, P = 200 and S = 150, X is 597 and Y is 450: the recipient list ends at y =
// 420, the tool buttons fill 423 to 448 and the input box 452 to 568.
std::vector<ControlPlacement> MultiChatPlacements(int W, int H, int P, int S)
{
    const int X = W - P - 3;  // the right edge of the left area
    const int Y = H - S;      // the top of the input area
    const int B = H;
    const int R = W;
    const int filesTop = Trunc(2.0 * H / 3 + 23);
    const int buttonsTop = Trunc(2.0 * H / 3 + 2);
    auto place = [](UINT id, int x, int y, int width, int height) {
        return ControlPlacement{id, RECT{x, y, x + width, y + height}};
    };
    return {
        place(kMultiRecipientList, 3, 5, X - 3, Y - 35),
        place(kInputSplitterPlace, 3, Y, X - 3, 1),
        place(kSideSplitterPlace, X + 2, 0, 1, B),
        place(kChatInput, 3, Y + 2, X - 3, S - 34),
        place(kMultiFont, 7, Y - 27, 55, 25),
        place(kMultiFaces, 66, Y - 27, 55, 25),
        place(kMultiCapture, 125, Y - 27, 55, 25),
        place(kMultiCaptureOptions, 182, Y - 23, 8, 19),
        place(kMultiPicture, 197, Y - 27, 55, 25),
        place(kMultiDoodleMode, 255, Y - 27, 76, 25),
        place(kChatClose, X - 160, B - 24, 73, 18),
        place(kChatSend, X - 82, B - 24, 73, 18),
        place(kChatSendOptions, X - 8, B - 24, 8, 18),
        place(kMultiPlugin, 3, B - 24, 55, 18),
        place(kChatSendList, X + 8, filesTop, P - 8, Trunc(H / 3.0 - 30)),
        place(kChatMonitor, R - 114, buttonsTop, 27, 16),
        place(kChatAddFolder, R - 86, buttonsTop, 27, 16),
        place(kChatAddFile, R - 58, buttonsTop, 27, 16),
        place(kChatSendCancel, R - 30, buttonsTop, 27, 16),
    };
}

int MultiChatLineStep(int clientHeight)
{
    return Trunc((clientHeight / 3.0 - 20) * 0.2);
}

RECT MultiChatCountLine(int clientWidth, int clientHeight, int panelWidth, int line)
{
    const int t = Trunc(clientHeight / 3.0);
    const int top = t + 20 + line * MultiChatLineStep(clientHeight);
    return RECT{clientWidth - panelWidth, top, clientWidth, top + 20};
}

// A point outside the limits is refused, not clamped, and leaves both outputs alone. With a client
// 800 wide, x from 300 to 636 is taken, giving panel widths from 500 down to 164.
BOOL MoveMultiChatSplitter(BOOL horizontal, POINT point, int clientWidth, int clientHeight, int* panelWidth,
                           int* inputHeight)
{
    if (!horizontal) {
        if (point.x < 300 || clientWidth - point.x <= 163) return FALSE;
        *panelWidth = clientWidth - point.x;
        return TRUE;
    }
    if (point.y < 100 || clientHeight - point.y <= 60) return FALSE;
    *inputHeight = clientHeight - point.y;
    return TRUE;
}
