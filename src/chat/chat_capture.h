#pragma once
// The screen capture of the chat windows: the capture button runs the capture tool (hiding the window
// first when the settings say so) and puts the chosen part into the input box as a picture, or, in
// doodle mode, floats it on the board; and the capture options menu, which chooses between hiding and
// showing the window while capturing.
#include "controls/menu_table.h"
#include "platform/win_types.h"

#include <functional>
#include <memory>

class CSettings;
class CMsgRichEdit;
class DoodleInputArea;
class QMenu;
class QWidget;

enum CaptureOptionCommand : UINT {
    kCaptureHideWindow = 32833,
    kCaptureShowWindow = 32834,
};

struct CaptureTarget {
    QWidget* window = nullptr;
    const CSettings* settings = nullptr;
    CMsgRichEdit* input = nullptr;
    DoodleInputArea* doodle = nullptr;  // set while the window is in doodle mode
};

// Runs the capture; TRUE when a picture went into the input box or onto the board.
BOOL CaptureScreenInto(const CaptureTarget& target);

std::unique_ptr<QMenu> BuildCaptureOptionsMenu();
CommandState CaptureOptionState(const CSettings* settings, UINT id);
// Sets the value in memory (it is stored with the next save); FALSE for another id.
BOOL SwitchCaptureOption(CSettings* settings, UINT id);
// The menu under the button; the chosen command, or 0. look gives the menu the window's look.
UINT TrackCaptureOptions(const QWidget& button, const CSettings* settings, const std::function<void(QMenu*)>& look);

// A window's capture commands: its capture button, its options button (which opens the menu under
// itself) and the menu's two items. FALSE for another id.
struct CaptureButtons {
    UINT capture;
    UINT options;
    const QWidget* optionsButton;
};
BOOL RunCaptureCommand(UINT id, const CaptureButtons& buttons, const CaptureTarget& target, CSettings* settings,
                       const std::function<void(QMenu*)>& look);
