#pragma once
// What the remote viewer forwards of the helper's mouse and keyboard: the kinds of input its mask
// allows (a view-only viewer pulls images and sends nothing else), and the keys as the virtual-key
// codes the assisted side reads.
#include "platform/win_types.h"

enum ViewerInputMask : int {
    kViewerMouseMove = 1,
    kViewerLeftButton = 2,
    kViewerRightButton = 4,
    kViewerLeftDouble = 8,
    kViewerRightDouble = 16,
    kViewerKeys = 32,
    kViewerWatching = 64,
    kViewerWheel = 128,
    kViewerEverything = -1,
};

// TRUE when the mask lets the viewer send that command (17 an image, 33-51 input).
BOOL ViewerMayForward(int mask, BYTE command);
// The virtual-key code of a Qt key (Qt::Key); 0 for a key that has none or must not be sent (the
// desktop's own Windows keys stay on the helper's machine).
BYTE RemoteKeyOfQtKey(int qtKey);
