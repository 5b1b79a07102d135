#pragma once
// Numbers of the system window messages that pass through PostMessage, SendMessage and WindowProc.
// Private messages are WM_USER + n (win_types.h); each owner names its own.
#include "platform/win_types.h"

constexpr UINT WM_CREATE = 0x0001;   // sent by CreateWindowHandle; -1 refuses the creation
constexpr UINT WM_DESTROY = 0x0002;  // sent by DestroyWindow while the handle still works
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;  // never delivered to a window: see PostQuitMessage
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;  // wParam: the timer's id
constexpr UINT WM_HOTKEY = 0x0312;
// Mouse messages; the tray icon also reports them as the lParam of its callback message.
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
