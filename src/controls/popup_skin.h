#pragma once
// What the notice popup and the unread box share: the skin's colours (with their defaults), the blue
// of clickable words, the application icon and the notice transparency.
#include "platform/win_types.h"

class QWidget;

struct PopupSkin {
    COLORREF top = 0xFFE8E8;     // ChatBkColor1
    COLORREF bottom = 0xFFD3D3;  // ChatBkColor2
    COLORREF frame = 0xE99494;   // ChatMsgWndFrameClr
    COLORREF text = 0x933E1E;    // ChatFontColor
};

constexpr COLORREF kPopupWordBlue = 0xFF0000;
constexpr COLORREF kPopupAlarmRed = 0x0000D0;  // BGR, as COLORREF is
constexpr UINT kApplicationIconId = 128;

// The colours of the settings, or the defaults without settings.
PopupSkin CurrentPopupSkin();

// Makes the window translucent by the settings' notice transparency (MsgOpacity), when it is not 0.
void ApplyNoticeOpacity(QWidget* window);
