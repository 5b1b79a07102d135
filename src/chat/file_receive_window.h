#pragma once
// The window's part of receiving offered files: what the receiver asks of the chat window (questions,
// lines, rows, progress) and the messages its worker posts there. Nothing of the receiver touches a
// widget; the file panel answers through this interface.
#include "platform/win_types.h"
#include "transfer/attached_file_list.h"

#include <cstddef>
#include <optional>
#include <string>

// What the receive worker posts to the window: progress, and the end of the item (wParam 0).
constexpr UINT WM_RECEIVE_PROGRESS = WM_USER + 112;
constexpr UINT WM_RECEIVE_SOCKET = WM_USER + 131;
// The receive waits for a slot (wParam: its serial).
constexpr UINT WM_RECEIVE_WAITS = WM_USER + 132;

// States of the rows of the chat window's file lists.
enum FileRowState : int { kRowToSend = 0, kRowWaiting = 3, kRowReceiving = 4, kRowReceived = 5 };

// Answers of the question about a file that exists.
enum OverwriteAnswer : int { kOverwriteFile = 1, kSkipFile = 2, kOverwriteAll = 4, kOtherName = 7 };

// Colours of the lines the receive writes.
constexpr COLORREF kReceiveSummaryColor = 0xDE5921;
constexpr COLORREF kReceiveWarningColor = 0x0000FF;

// What the receiver asks of its window.
class FileReceiveWindow {
public:
    // The window the worker posts to.
    virtual HWND ReceiveWindow() = 0;
    // The save dialog: the chosen path, or nothing when cancelled.
    virtual std::optional<std::string> ChooseSavePath(const std::string& name, const std::string& extension) = 0;
    // The folder that several items received at once go into: the chosen folder, or nothing when cancelled.
    virtual std::optional<std::string> ChooseReceiveFolder() = 0;
    // "文件: ... 已存在，您是否要覆盖此文件?": an OverwriteAnswer.
    virtual int AskOverwrite(const std::string& text) = 0;
    virtual bool AskYesNo(const std::string& text) = 0;
    virtual void ShowError(const std::string& text, const std::string& caption) = 0;
    virtual void AddNoticeLine(const std::string& text, COLORREF colour) = 0;
    // The rows changed: the lists are refilled. A row that arrived is reported by ReceivedRowAdded.
    virtual void RowsChanged() = 0;
    // Rows were appended to the receive list from that one on; the rows before it are as they were.
    virtual void RowsAdded(std::size_t first) = 0;
    // A row arrived whole: it leaves the receive list and heads the received list, which the window keeps.
    virtual void ReceivedRowAdded(const FileEntry& row) = 0;
    // Shows the progress at percent (0..100) with the text; any other percent hides it.
    virtual void ShowProgress(int percent, const std::string& text) = 0;
    // The automatic receive of an offer of that many files began.
    virtual void AutoReceiveStarted(int fileCount) = 0;
    // Whether the buttons of a waiting offer may be used ("全部接收", "全部拒收").
    virtual void EnableOfferButtons(bool waiting, bool stoppable) = 0;
    // Acting on an offer reads the peer's message: its pending read notice goes out.
    virtual void SendPendingReadNotice() = 0;

protected:
    ~FileReceiveWindow() = default;
};
