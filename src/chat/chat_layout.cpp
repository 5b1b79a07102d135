/*
 * Works out where the chat window's controls go and returns rectangles in client pixels; it moves
 * no control itself. The panel width, once fitted, divides the client area into the main column
 * and the side panel. The panel's layout depends on whether files are listed, and its frame is the
 * common base for the panel's controls, the peer's picture and the link row, so all of them must
 * be given the same frame and layout. Heights are shares of the frame's height, cut to whole
 * pixels.
 */
#include "chat/chat_layout.h"

#include "chat/chat_dlg_ids.h"

#include <algorithm>

namespace {

constexpr int kMinMainWidth = 315;
constexpr int kFallbackPanelWidth = 80;

// Takes a size and gives edges, as RECT wants them: Place(3, 57, 414, 283) is {3, 57, 417, 340}.
RECT Place(int x, int y, int w, int h)
{
    return {x, y, x + w, y + h};
}

int Trunc(double value)
{
    return static_cast<int>(value);
}

}  // namespace

// The main column has precedence over the panel. At a client width of 500 a panel of 200 would
// leave 300, so it shrinks to 185; at 315 or less nothing is left for it and it gets 80. A client
// width of 0 tells nothing, so the panel keeps its width.
int FitSidePanelWidth(int clientWidth, int panelWidth)
{
    if (clientWidth == 0 || clientWidth - panelWidth >= kMinMainWidth) return panelWidth;
    const int width = clientWidth - kMinMainWidth;
    return width > 0 ? width : kFallbackPanelWidth;
}

std::vector<ControlPlacement> MainColumnPlacements(int W, int H, int P, int S)
{
    // M is the right edge of the main column, D the line of the input splitter, S pixels above the
    // bottom. With W 600, H 500, P 180 and S 130, M is 420 and D 370: the message view ends at
    // 340, the font row runs from 343 to 368, and the input box from 371 to 468, above the bottom
    // buttons at 476.
    const int M = W - P;
    const int D = H - S;
    return {
        {kChatMessageView, Place(3, 57, M - 6, D - 87)},
        {kInputSplitterPlace, Place(3, D, M - 6, 1)},
        {kSideSplitterPlace, Place(M - 2, 35, 1, H - 35)},
        {kChatInput, Place(3, D + 1, M - 6, S - 33)},
        {kChatRemoteAssist, Place(4, 3, 80, 32)},
        {kChatRequestControl, Place(86, 3, 80, 32)},
        {kChatVoice, Place(168, 3, 80, 32)},
        {kChatShareFiles, Place(250, 3, 80, 32)},
        {kChatFont, Place(7, D - 27, 48, 25)},
        {kChatFaces, Place(59, D - 27, 48, 25)},
        {kChatCapture, Place(109, D - 27, 48, 25)},
        {kChatCaptureOptions, Place(158, D - 23, 8, 19)},
        {kChatSendPicture, Place(167, D - 27, 71, 25)},
        {kChatDoodleMode, Place(238, D - 27, 75, 25)},
        {kChatSidePanel, Place(314, D - 24, 16, 18)},
        {kChatLogButton, Place(3, H - 24, 55, 18)},
        {kChatAllLogs, Place(60, H - 24, 55, 18)},
        {kChatShake, Place(117, H - 24, 55, 18)},
        {kChatPlugin, Place(174, H - 24, 30, 18)},
        {kChatClose, Place(M - 123, H - 24, 53, 18)},
        {kChatSend, Place(M - 65, H - 24, 53, 18)},
        {kChatSendOptions, Place(M - 11, H - 24, 8, 18)},
    };
}

// noInfoWithFiles counts only while files are listed; without files the info is shown regardless.
SidePanelLayout ChooseSidePanelLayout(BOOL filesListed, BOOL noInfoWithFiles)
{
    if (!filesListed) return SidePanelLayout::kInfoAndSend;
    return noInfoWithFiles ? SidePanelLayout::kFilesOnly : SidePanelLayout::kFilesAndInfo;
}

RECT PeerPictureRect(SidePanelLayout layout, const SidePanelFrame& frame)
{
    const int M = frame.left, P = frame.right - frame.left, Y = frame.top;
    const double H = frame.height;
    if (layout == SidePanelLayout::kFilesAndInfo) {
        // The height follows the panel up to 60: H 300 gives 35, and from H 400 on it stays 60.
        const int w = std::min(P, 60), h = std::min(Trunc(H / 4 - 40), 60);
        return RECT{M + 3, Y + 21, M + w, Y + 21 + h};
    }
    if (layout == SidePanelLayout::kInfoAndSend) {
        // The picture fills the middle third, one pixel inside it: with Y 35 and H 465, t is 155
        // and the picture runs from 191 to 344.
        const int t = Trunc(H / 3);
        return RECT{M + 8, Y + t + 1, M + P - 3, Y + 2 * t - 1};
    }
    // The files-only layout has no picture, so its rectangle is empty.
    return RECT{};
}

SidePanelFrame MakeSidePanelFrame(int clientWidth, int clientHeight, int panelWidth, BOOL filesListed,
                                  BOOL hasSideLink)
{
    constexpr int kToolStrip = 35;
    constexpr int kLinkRowHeight = 20;
    SidePanelFrame frame{};
    frame.right = clientWidth;
    frame.left = clientWidth - panelWidth;
    frame.top = kToolStrip;
    // The link row is taken off only when no files are listed. A client height of 500 then gives
    // bottom 480 and height 445, otherwise 500 and 465.
    frame.bottom = clientHeight - (!filesListed && hasSideLink ? kLinkRowHeight : 0);
    frame.height = frame.bottom - frame.top;
    return frame;
}

std::vector<ControlPlacement> SidePanelPlacements(SidePanelLayout layout, const SidePanelFrame& f)
{
    const int R = f.right;
    const int L = f.left;
    const int P = R - L;
    // H is the frame's height, but the results are client coordinates, so the numbers added to its
    // shares already contain the 35 pixels of the tool strip. A change of that strip must be
    // carried into them.
    const double H = f.height;
    std::vector<ControlPlacement> places;
    switch (layout) {
    // Quarters, the first left to the peer's info. With H 400 the receive list runs from 158 to
    // 233 and the next buttons start at 236. The progress bar lies on the row of the receive
    // buttons, so the two cannot be seen side by side.
    case SidePanelLayout::kFilesAndInfo:
        places = {
            {kChatStopTransfer, Place(R - 58, Trunc(H / 4 + 18), 55, 16)},
            {kChatReceiveAll, Place(R - 164, Trunc(H / 4 + 38), 50, 16)},
            {kChatRejectAll, Place(R - 112, Trunc(H / 4 + 38), 50, 16)},
            {kChatReceive, Place(R - 58, Trunc(H / 4 + 38), 27, 16)},
            {kChatRecvCancel, Place(R - 30, Trunc(H / 4 + 38), 27, 16)},
            {kChatRecvFolder, Place(R - 86, Trunc(H / 2 + 36), 27, 16)},
            {kChatRecvOpen, Place(R - 58, Trunc(H / 2 + 36), 27, 16)},
            {kChatRecvClose, Place(R - 30, Trunc(H / 2 + 36), 27, 16)},
            {kChatProgress, Place(L, Trunc(H / 4 + 38), P, 20)},
            {kChatRecvList, Place(L + 4, Trunc(H / 4 + 58), P - 7, Trunc(H / 4 - 25))},
            {kChatReceivedList, Place(L + 4, Trunc(H / 2 + 58), P - 7, Trunc(H / 4 - 25))},
            {kChatSendList, Place(L + 5, Trunc(3 * H / 4 + 58), P - 8, Trunc(H / 4 - 31))},
            {kChatMonitor, Place(R - 114, Trunc(3 * H / 4 + 36), 27, 16)},
            {kChatAddFolder, Place(R - 86, Trunc(3 * H / 4 + 36), 27, 16)},
            {kChatAddFile, Place(R - 58, Trunc(3 * H / 4 + 36), 27, 16)},
            {kChatSendCancel, Place(R - 30, Trunc(3 * H / 4 + 36), 27, 16)},
        };
        break;
    // Thirds, with the receive list at the top, hence the fixed 38, 58 and 78. The send list ends
    // at about H + 27, 8 pixels above the frame's bottom, as in the other two layouts.
    case SidePanelLayout::kFilesOnly:
        places = {
            {kChatStopTransfer, Place(R - 58, 38, 55, 16)},
            {kChatReceiveAll, Place(R - 164, 58, 50, 16)},
            {kChatRejectAll, Place(R - 112, 58, 50, 16)},
            {kChatReceive, Place(R - 58, 58, 27, 16)},
            {kChatRecvCancel, Place(R - 30, 58, 27, 16)},
            {kChatRecvFolder, Place(R - 86, Trunc(H / 3 + 56), 27, 16)},
            {kChatRecvOpen, Place(R - 58, Trunc(H / 3 + 56), 27, 16)},
            {kChatRecvClose, Place(R - 30, Trunc(H / 3 + 56), 27, 16)},
            {kChatProgress, Place(L, 58, P, 20)},
            {kChatRecvList, Place(L + 4, 78, P - 7, Trunc(H / 3 - 25))},
            {kChatReceivedList, Place(L + 4, Trunc(H / 3 + 78), P - 7, Trunc(H / 3 - 25))},
            {kChatSendList, Place(L + 5, Trunc(2 * H / 3 + 78), P - 8, Trunc(H / 3 - 51))},
            {kChatMonitor, Place(R - 114, Trunc(2 * H / 3 + 56), 27, 16)},
            {kChatAddFolder, Place(R - 86, Trunc(2 * H / 3 + 56), 27, 16)},
            {kChatAddFile, Place(R - 58, Trunc(2 * H / 3 + 56), 27, 16)},
            {kChatSendCancel, Place(R - 30, Trunc(2 * H / 3 + 56), 27, 16)},
        };
        break;
    // The controls for receiving are absent from this result, not given empty rectangles, so a
    // caller cannot count on finding them.
    case SidePanelLayout::kInfoAndSend:
        places = {
            {kChatSendList, Place(L + 5, Trunc(2 * H / 3 + 58), P - 8, Trunc(H / 3 - 31))},
            {kChatMonitor, Place(R - 114, Trunc(2 * H / 3 + 36), 27, 16)},
            {kChatAddFolder, Place(R - 86, Trunc(2 * H / 3 + 36), 27, 16)},
            {kChatAddFile, Place(R - 58, Trunc(2 * H / 3 + 36), 27, 16)},
            {kChatSendCancel, Place(R - 30, Trunc(2 * H / 3 + 36), 27, 16)},
        };
        break;
    }
    // A button that would stick out to the left of the panel gets no room at all.
    for (ControlPlacement& place : places) {
        // With R 600 and a panel of 150, L is 450: the receive-all button would start at 436 and
        // is emptied, while reject-all at 488 stays. The lists and the progress bar start at L or
        // right of it.
        const bool alwaysPlaced =
            place.id == kChatRecvList || place.id == kChatReceivedList || place.id == kChatSendList ||
            place.id == kChatProgress;
        if (!alwaysPlaced && place.rect.left < L) place.rect = RECT{0, 0, 0, 0};
    }
    return places;
}

// Lies in the 20 pixels that MakeSidePanelFrame leaves below the frame: with bottom 480 it runs
// from 481 to 493.
RECT SideLinkPlace(const SidePanelFrame& frame)
{
    return Place(frame.left + 3, frame.bottom + 1, frame.right - frame.left - 7, 12);
}

// Centres the window, then moves it left by dx and down by dy. In a work area of 1920 by 1040 a
// window of 600 by 500 with both at 20 lands at 640, 290.
WindowPlace InitialChatWindowPlace(RECT work, int width, int height, int dx, int dy)
{
    const int workWidth = work.right - work.left;
    const int workHeight = work.bottom - work.top;
    WindowPlace place{work.left + (workWidth - width) / 2 - dx, work.top + (workHeight - height) / 2 + dy,
                      width, height};
    // The offset never pushes the window off the work area; a window larger than it keeps its top-left
    // corner inside.
    place.x = std::max(work.left, std::min(place.x, work.right - width));
    // The maximum must come last: for a window 1200 high in a work area of 1040 the minimum gives
    // -160, and the maximum brings it back to 0.
    place.y = std::max(work.top, std::min(place.y, work.bottom - height));
    return place;
}
