#pragma once
// The local desktop as a remote-assistance session sees it: the screen's size and picture, and input
// injected as if the user made it (X11 with the XTest extension). Each session opens its own
// connection to the X server, so that it can work from its own thread. Tests install a fake.
#include "platform/win_types.h"

#include <QImage>

#include <functional>
#include <memory>

enum class DesktopButton { kLeft, kRight };

class RemoteDesktop {
public:
    virtual ~RemoteDesktop() = default;
    virtual void ScreenSize(UINT* width, UINT* height) = 0;
    // The whole desktop; a null image when it cannot be read.
    virtual QImage CaptureScreen() = 0;
    virtual void MoveCursor(int x, int y) = 0;
    virtual void PressButton(DesktopButton button, bool down) = 0;
    // A wheel turn of delta (120 a notch, positive away from the user) where the cursor is.
    virtual void TurnWheel(int delta) = 0;
    // A key by its Windows virtual-key code, which the viewer sends.
    virtual void PressKey(BYTE virtualKey, bool down) = 0;
};

// The desktop of the display named by DISPLAY; null when there is none.
std::unique_ptr<RemoteDesktop> OpenRemoteDesktop();
// Makes OpenRemoteDesktop use opener (tests); an empty one restores the X11 desktop.
void SetRemoteDesktopOpener(std::function<std::unique_ptr<RemoteDesktop>()> opener);
