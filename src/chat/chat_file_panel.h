#pragma once
// The file panel of the one-to-one chat window: the send list (1036) of files and folders for the next
// message, the receive list (1034) of what the peer offers, with receive, reject and stop and the
// transfer's progress, and the received list (1050), whose files open with the desktop's handler or
// show in their folder. The window lays the controls out; the panel finds them by their ids in the
// window, drives them, takes files dropped on the window and asks the user. The receive rules are
// CChatFileReceiver's.
#include "chat/chat_dlg_ids.h"
#include "chat/chat_file_receiver.h"
#include "controls/dropped_files.h"
#include "controls/image_list.h"
#include "platform/message_window.h"

#include <QObject>

#include <functional>
#include <memory>

#include <set>
#include <string>
#include <vector>

class CSkinListCtrl;
class CommandTable;
class QMenu;
class QPoint;
class QPushButton;
class QWidget;


class CChatFilePanel : public QObject, public MessageWindow, public FileReceiveWindow {
public:
    // host: the window that holds the controls; sendFiles: its files for the next message, which the
    // panel lists and ticks.
    CChatFilePanel(QWidget* host, std::vector<DroppedFile>& sendFiles);
    ~CChatFilePanel() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Send rows.
    void AddSendPaths(const std::vector<std::string>& paths);
    void FillSendFileList();
    void OnAddSendFiles();
    void OnAddSendFolder();
    void OnRemoveCheckedFiles();
    // "取消": removes the ticked send rows; with none ticked, stops what is being sent to the peer once
    // the user agrees.
    void OnSendCancel();
    // The ticked send rows' paths; RemoveSentFiles takes them off the list once offered.
    std::vector<std::string> CheckedSendPaths() const;
    void RemoveSentFiles();

    // The peer's offers, which the panel's receiver takes (see CChatFileReceiver).
    void AttachReceiver(CSettings* settings, CMsgManager* manager, const BuddyRecord* peer, AutoReceiveBudget* budget,
                        std::function<SourceClass(const HostId&)> classOfSource);
    int AddFileOffer(const MsgPacket& packet, const std::string& listText, std::int64_t now);
    void OnOfferWithdrawn(DWORD address, DWORD port, DWORD packetNo);
    // The rows of the receive list, and of the received list (newest first).
    std::size_t OfferedRowCount() const;
    const std::vector<FileEntry>& ReceivedRows() const { return m_receivedRows; }

    // Receive and received rows.
    void FillRecvFileList();
    void FillReceivedFileList();
    int SelectedRecvRow() const;
    // The commands of the two lists' menus, entered into the owner's table.
    void RegisterCommands(CommandTable& table);
    int SelectedReceivedRow() const;
    void OnRecvListClick();
    void OnRecvListDblClk();
    void OnOpenReceivedFile();
    void OnOpenReceivedFolder();
    void OnDeleteReceived(BOOL permanent);
    void OnClearReceivedList();

    // FileReceiveWindow.
    HWND ReceiveWindow() override;
    std::optional<std::string> ChooseSavePath(const std::string& name, const std::string& extension) override;
    std::optional<std::string> ChooseReceiveFolder() override;
    int AskOverwrite(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    void ShowError(const std::string& text, const std::string& caption) override;
    void AddNoticeLine(const std::string& text, COLORREF colour) override;
    void RowsChanged() override;
    void RowsAdded(std::size_t first) override;
    void ReceivedRowAdded(const FileEntry& row) override;
    void ShowProgress(int percent, const std::string& text) override;
    void AutoReceiveStarted(int fileCount) override;
    void EnableOfferButtons(bool waiting, bool stoppable) override;
    void SendPendingReadNotice() override;

    // Where notice lines and the automatic-receive notice go (the chat window); unset, they are dropped.
    std::function<void(const std::string& text, COLORREF colour)> m_noticeLine;
    std::function<void(int fileCount)> m_autoReceiveNotice;
    std::function<void()> m_showMonitor;
    std::function<void()> m_readNotice;
    // Whether files are being sent to the peer; with stop, stops them and withdraws their offers from the
    // peer (true when some were). Unset: nothing is sent from this window.
    std::function<bool(bool stop)> m_sendingToPeer;
    // The owner's command-update pass over a popup before it shows, and the owner's command
    // dispatch for the item chosen.
    std::function<void(QMenu* popup)> m_initMenuPopup;
    std::function<void(UINT id)> m_command;
    // Shows the window's side panel when it is hidden: files were listed in it.
    std::function<void()> m_showPanel;
    // The receive and received lists were emptied: the panel is laid out without them.
    std::function<void()> m_filesUnlisted;
    // Shows the progress label at percent with the text, or hides it (percent -1). Unset, a
    // QProgressBar of id 1041 in the window serves.
    std::function<void(int percent, const std::string& text)> m_progressView;
    // After files were dropped: sends the message at once when the settings ask for it
    // (DragSendFileDirect).
    std::function<void()> m_sendNow;

    QWidget* m_host;
    CSkinListCtrl* m_sendList;
    CSkinListCtrl* m_recvList;
    CSkinListCtrl* m_receivedList;

    QPushButton* Button(UINT id) const;

protected:
    // Files and folders dropped on the window join the send list, also where they fall on one of its
    // text boxes, which would otherwise take the drag as text.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows a list's menu at the point after the owner's update pass and hands the choice to it.
    void TrackMenu(std::unique_ptr<QMenu> menu, const QPoint& at);
    int m_nMenuRecvRow = -1;  // the waiting row the receive menu was opened on
    void Connect(UINT id, const std::function<void()>& action);
    void SetEnabled(UINT id, bool enabled) const;
    void FillFileRows(CSkinListCtrl* list, const std::vector<FileEntry>& rows, bool withTime);
    // Fills the list's rows from first on; the rows before it stay.
    static void AppendFileRows(CSkinListCtrl* list, const std::vector<FileEntry>& rows, std::size_t first,
                               bool withTime);
    static void WidenColumnsFor(CSkinListCtrl* list, std::size_t first);
    std::vector<FileEntry> m_receivedRows;  // newest first
    CChatFileReceiver m_receiver;
    std::vector<DroppedFile>& m_sendFiles;
    std::set<std::string> m_unticked;  // send rows the user unticked, by path
    std::set<QObject*> m_dropSpots;     // the window and the viewports of its text boxes
};

class QMimeData;
// The local paths (GBK) that a drop carries.
std::vector<std::string> DroppedPaths(const QMimeData* data);

// The question about a file that exists: "是" overwrite, "否" another name, "取消" skip, "全部覆盖"
// overwrite all; Esc and closing answer "否".
int AskFileExists(QWidget* owner, const std::string& text);
