#pragma once
// The send-options menu "发送选项" behind the "↓" button beside Send, the same in every chat window:
// the send key, read receipts, Esc, closing after sending, what closing does, and forwarding the last
// received message. Each window gives the items their states and runs their commands.
#include "controls/menu_table.h"
#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <memory>

class CSettings;
class QMenu;

enum SendOptionCommand : UINT {
    kSendOptionEnterSends = 32952,
    kSendOptionCtrlEnterSends = 32953,
    kSendOptionReadReceipt = 32954,
    kSendOptionCloseAfterSend = 32955,
    kSendOptionClearOnClose = 32956,
    kSendOptionReleaseOnClose = 33147,
    kSendOptionEscapeCloses = 33151,
    kSendOptionForwardLast = 33164,
};

std::unique_ptr<QMenu> BuildSendOptionsMenu();

// What a window's menu switches besides the send key and Esc: its own close-after-send value and,
// where the window has them, read receipts and clearing the view on close.
struct SendOptionSet {
    int CSettings::*closeAfterSend;
    bool readReceipt;
    bool clearOnClose;
};
// The item's state in such a window; every other item is greyed.
CommandState SendOptionState(const CSettings* settings, const SendOptionSet& set, UINT id);
// Switches the setting of the item in memory; FALSE for an item the set does not switch.
BOOL SwitchSendOption(CSettings& settings, const SendOptionSet& set, UINT id);
// Shows the menu at the cursor, with the plug-ins' items of the window's menu kind, once prepare has
// given its items their states (and the window its look); the chosen command, or 0.
UINT TrackSendOptionsMenu(std::int32_t pluginKind, const std::function<void(QMenu*)>& prepare);
