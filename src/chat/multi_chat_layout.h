#pragma once
// Where the multi-person window's controls go for a client size (W x H), a side-panel width P and an
// input-area height S: the recipient list above the tool buttons and the input box, the side panel
// on the right with the send-file list in its lowest third. Pure geometry: the window applies it.
#include "chat/chat_layout.h"
#include "platform/win_types.h"

#include <vector>

enum MultiChatControl : UINT {
    kMultiFont = 1026,
    kMultiFaces = 1025,
    kMultiPicture = 1027,
    kMultiCapture = 1029,
    kMultiCaptureOptions = 1030,
    kMultiPlugin = 1038,
    kMultiDownloadPlugins = 33172,
    kMultiRecipientList = 1043,
    kMultiDoodleMode = 1186,
};

// Every control's place; the splitters by kInputSplitterPlace and kSideSplitterPlace.
std::vector<ControlPlacement> MultiChatPlacements(int clientWidth, int clientHeight, int panelWidth,
                                                  int inputHeight);

// The side panel's count line (0 recipients listed, 1 chosen, 2 checked files): where it is drawn,
// and so what a change of its number repaints.
RECT MultiChatCountLine(int clientWidth, int clientHeight, int panelWidth, int line);
// The step between the side panel's lines: trunc((H/3 - 20) x 0.2).
int MultiChatLineStep(int clientHeight);

// A splitter dragged to a point in client coordinates: the vertical bar sets P when at least 300
// pixels stay on its left and more than 163 on its right, the horizontal one sets S when at least 100
// stay above and more than 60 below. TRUE when a value changed.
BOOL MoveMultiChatSplitter(BOOL horizontal, POINT point, int clientWidth, int clientHeight, int* panelWidth,
                           int* inputHeight);
