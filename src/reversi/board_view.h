#pragma once
// What the board's controller asks of the window that shows the board and of the game dialog around
// it. The window implements it; the dialog's part has quiet defaults, so that a board standing alone
// reports to nobody and sends nothing.
#include "reversi/board.h"

#include <QString>

enum class MessageIcon { kInformation, kQuestion };

class BoardView : public BoardObserver {
public:
    // OnCellChanged (from BoardObserver) returns when the disc's flip has been shown.
    virtual void RepaintBoard() = 0;
    virtual void Beep() = 0;
    // A box captioned "黑白棋" with the information icon.
    virtual void ShowMessage(const QString& text) = 0;
    virtual bool AskYesNo(const QString& text, MessageIcon icon) = 0;
    // The computer's turn runs later, from the event loop, so that the user's move is shown first.
    virtual void PostComputerTurn() = 0;

    // The dialog's status line: the disc counts, and whether the local player is to move.
    virtual void StatusChanged(DiscCounts /*counts*/, bool /*localTurn*/) {}
    // The user has moved: the computer can no longer take the first move.
    virtual void ComputerFirstUnavailable() {}
    // A line for the dialog's message box.
    virtual void AppendInfo(const QString& /*text*/) {}
    // To the LAN opponent, through the dialog.
    virtual void SendMove(int /*cell*/) {}
    virtual void SendSysInfo(const QString& /*text*/, int /*type*/, int /*command*/) {}
};
