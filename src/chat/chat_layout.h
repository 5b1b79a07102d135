#pragma once
// Where the one-to-one chat window's controls go for a client size (W x H), a side-panel width P (0
// while the panel is hidden) and an input-area height S. Pure geometry: the window applies it.
#include "platform/win_types.h"

#include <vector>

// A control's place in client coordinates; an empty rectangle hides a button that would stick out.
struct ControlPlacement {
    UINT id;
    RECT rect;
};

// Ids of the two splitter bars in the placements (they have no control id of their own).
constexpr UINT kInputSplitterPlace = 1;
constexpr UINT kSideSplitterPlace = 2;

// The main area keeps 315 pixels where it can: a wider panel gives way to W - 315, or to 80 when
// that is not positive. A client width of 0 (a minimised window) keeps the width.
int FitSidePanelWidth(int clientWidth, int panelWidth);

// The message view, the input box, the splitters and the button rows of the main area.
std::vector<ControlPlacement> MainColumnPlacements(int clientWidth, int clientHeight, int panelWidth,
                                                   int inputHeight);

// The three arrangements of the side panel.
enum class SidePanelLayout {
    kFilesAndInfo,  // the file sections under the peer information
    kFilesOnly,     // the file sections alone
    kInfoAndSend,   // no files: the peer information, the picture and the send section
};
SidePanelLayout ChooseSidePanelLayout(BOOL filesListed, BOOL noInfoWithFiles);

// The side panel's frame: right edge R, left edge L, content top Y, bottom B (above the link row when
// there is one) and the height H = B - Y.
struct SidePanelFrame {
    int right;
    int left;
    int top;
    int bottom;
    double height;
};
SidePanelFrame MakeSidePanelFrame(int clientWidth, int clientHeight, int panelWidth, BOOL filesListed,
                                  BOOL hasSideLink);

// Where the peer's personal picture goes: beside the information text (at most 60 x 60) with files,
// the band under the information without; nothing in the arrangement of files alone.
RECT PeerPictureRect(SidePanelLayout layout, const SidePanelFrame& frame);

// The side panel's lists, buttons and progress label for the arrangement; the receive sections only
// in the arrangements with files.
std::vector<ControlPlacement> SidePanelPlacements(SidePanelLayout layout, const SidePanelFrame& frame);

// The side link row under the panel: (L + 3, B + 1), (P - 7) x 12.
RECT SideLinkPlace(const SidePanelFrame& frame);

// Initial placement: the window centred in the work area, moved dx left and dy down.
struct WindowPlace {
    int x;
    int y;
    int width;
    int height;
};
WindowPlace InitialChatWindowPlace(RECT workArea, int width, int height, int dx, int dy);
