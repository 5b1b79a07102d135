/*
 * Two lookups with no state, used by the viewer before it sends. ViewerMayForward turns a command
 * into the mask bit it needs and tests that bit. RemoteKeyOfQtKey computes digits, letters and
 * function keys from their ranges and finds the rest in a table. Both refuse what they do not
 * know, with FALSE and 0.
 */
#include "transfer/remote_viewer_input.h"

#include "transfer/remote_assist_frames.h"

#include <Qt>

#include <utility>

BOOL ViewerMayForward(int mask, BYTE command)
{
    int bit = 0;
    switch (command) {
        case kAssistFrame: bit = kViewerWatching; break;
        case kAssistMouseMove: bit = kViewerMouseMove; break;
        case kAssistLeftDown:
        case kAssistLeftUp: bit = kViewerLeftButton; break;
        case kAssistRightDown:
        case kAssistRightUp: bit = kViewerRightButton; break;
        case kAssistLeftDouble: bit = kViewerLeftDouble; break;
        case kAssistRightDouble: bit = kViewerRightDouble; break;
        case kAssistKeyDown:
        case kAssistKeyUp: bit = kViewerKeys; break;
        case kAssistWheel: bit = kViewerWheel; break;
        // An unknown command is refused even under kViewerEverything, although that mask has each
        // bit set.
        default: return FALSE;
    }
    // Mask 64 lets only image requests through. Mask 2 allows the left button's down and up, but
    // not the left double command, which has its own bit.
    return (mask & bit) != 0 ? TRUE : FALSE;
}

BYTE RemoteKeyOfQtKey(int qtKey)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<BYTE>('0' + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<BYTE>('A' + (qtKey - Qt::Key_A));
    // The function keys are consecutive on both sides: F10 is nine past F1, so 0x70 + 9 gives
    // 0x79.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return static_cast<BYTE>(0x70 + (qtKey - Qt::Key_F1));
    // Several Qt keys may share a code: Qt reports Shift+Tab as Backtab, so both become 0x09, and
    // Return and the keypad's Enter both become 0x0D.
    static constexpr std::pair<int, BYTE> kKeys[] = {
        {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},       {Qt::Key_Backtab, 0x09},   {Qt::Key_Return, 0x0D},
        {Qt::Key_Enter, 0x0D},     {Qt::Key_Shift, 0x10},     {Qt::Key_Control, 0x11},   {Qt::Key_Alt, 0x12},
        {Qt::Key_Pause, 0x13},     {Qt::Key_CapsLock, 0x14},  {Qt::Key_Escape, 0x1B},    {Qt::Key_Space, 0x20},
        {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22},  {Qt::Key_End, 0x23},       {Qt::Key_Home, 0x24},
        {Qt::Key_Left, 0x25},      {Qt::Key_Up, 0x26},        {Qt::Key_Right, 0x27},     {Qt::Key_Down, 0x28},
        {Qt::Key_Print, 0x2C},     {Qt::Key_Insert, 0x2D},    {Qt::Key_Delete, 0x2E},    {Qt::Key_Menu, 0x5D},
        {Qt::Key_NumLock, 0x90},   {Qt::Key_ScrollLock, 0x91}, {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Equal, 0xBB},
        {Qt::Key_Comma, 0xBC},     {Qt::Key_Minus, 0xBD},     {Qt::Key_Period, 0xBE},    {Qt::Key_Slash, 0xBF},
        {Qt::Key_QuoteLeft, 0xC0}, {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_Backslash, 0xDC},
        {Qt::Key_BracketRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
    };
    for (const auto& [key, code] : kKeys)
        if (key == qtKey) return code;
    return 0;
}
