#pragma once
// The files a peer offers in a one-to-one chat and what the user, or the automatic receive, does with
// them: the pending offers (the first is the current one), the rows of the receive and received lists,
// receiving one file under a chosen name or all files of an offer into a folder, rejecting, stopping,
// and going on to the next offer. Items are fetched one after another by a worker thread that posts
// its progress and its end to the window; nothing here touches a widget: questions and displays go
// through FileReceiveWindow.
#include "net/source_ledger.h"
#include "platform/win_types.h"
#include "transfer/attached_file_list.h"
#include "transfer/auto_receive_budget.h"
#include "transfer/file_receive_job.h"
#include "transfer/offer_folder.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CSettings;
class CMsgManager;
struct BuddyRecord;
struct MsgPacket;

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

// One message that offered files: its decoded list and where to fetch them.
struct PendingOffer {
    std::unique_ptr<FileShareRecord> files;
    DWORD address = 0;  // the sender's, network order
    DWORD port = 0;
    DWORD packetNo = 0;
    std::int64_t arrivalTime = 0;  // local seconds
    bool namesInUtf8 = false;      // the sender writes UTF-8: so are the names of its folder streams
    bool chosen = false;           // taken by the user's "全部接收": received into its folder unasked
    // A "files withdrawn" came from the sender's place: a connection it then closes before any byte is
    // its withdrawal, not a busy sender. Anyone on the LAN can forge that datagram, so it ends nothing.
    bool withdrawalHeard = false;
};

class CChatFileReceiver {
public:
    // Offers that may wait at once in the list. Further ones wait behind them unlisted, kept at the
    // sender, and are listed in turn as listed ones go: offers forged from the peer's address that fill
    // the list delay its real one rather than refuse it. Past those too, an offer is refused (released at
    // the sender, marked as the program's refusal, not the user's). The user is told once of each.
    static constexpr std::size_t kMaxWaitingOffers = 32;
    static constexpr std::size_t kMaxOffersBehind = 96;

    explicit CChatFileReceiver(FileReceiveWindow& window);
    // Stops a running receive.
    ~CChatFileReceiver();
    CChatFileReceiver(const CChatFileReceiver&) = delete;
    CChatFileReceiver& operator=(const CChatFileReceiver&) = delete;

    // budget: what the automatic receive of the whole run may still write; without one nothing is
    // received automatically. classOfSource tells the class a receive's slot is charged in (none: a
    // stranger's).
    void Attach(CSettings* settings, CMsgManager* manager, const BuddyRecord* peer, AutoReceiveBudget* budget,
                std::function<SourceClass(const HostId&)> classOfSource = {});

    // A received message's attached-file list: its files become waiting rows of a new offer, each name
    // made one safe component (the user is told of a changed one). Returns how many it listed; 0 when
    // the list held none, or the offer waits behind the listed ones or was refused for them. The first
    // offer into an empty list starts the automatic receive when that is on.
    int AddOffer(const MsgPacket& packet, const std::string& listText, std::int64_t now);

    int GetAutoRecvFileMode() const;
    // The folder the automatic receive fills for an offer that arrived at offerTime, created when
    // missing; empty when it cannot be formed (errno ENOSPC: a folder would eat into the disk's reserve).
    // No offered name takes part in it. Below the base folder no link is followed; made, when given,
    // makes the folders and keeps them for the offer's receive.
    std::string MakeAutoRecvFolder(std::int64_t offerTime, OfferFolder* made = nullptr) const;

    // FALSE when the automatic receive held the offer for the user: it did not fit the budget, or its
    // folder could not be made.
    BOOL ReceiveAllFiles();
    void OnReceiveAll();
    void OnReceiveFile(int row);
    void OnRejectFile(int row);
    void RejectAllFiles(BOOL ask);
    // "中断传送": the running receive stops; its files wait again, to be taken later (only a refusal
    // releases an offer at the sender).
    void OnStopTransfer();
    // The sender at that address and port said it withdrew its offer of that packet number: the offer
    // is marked (its rows stay, a receive of it goes on) and the user reads which files it named.
    void OnOfferWithdrawn(DWORD address, DWORD port, DWORD packetNo);
    // From the worker's messages.
    void UpdateTransferProgress();
    // wParam of the end message.
    void OnWorkerEnd(WPARAM serial);
    // The receive of that serial waits for a slot: the chat says so.
    void OnReceiveWaits(WPARAM serial);

    BOOL IsReceiving() const;
    BOOL HasWaitingRow() const;
    // The job of the item being received, or null.
    const FileReceiveJob* ActiveJob() const;

    std::vector<FileEntry> m_recvRows;      // waiting and being received, in offer order
    std::vector<FileEntry> m_receivedRows;  // newest first
    std::vector<PendingOffer> m_offers;     // the first is the current offer
    std::deque<PendingOffer> m_offersBehind;  // past kMaxWaitingOffers, oldest first: not listed yet
    BOOL m_bManualReceive = FALSE;
    BOOL m_bContinueAll = TRUE;
    std::string m_lastSummary;

private:
    struct ActiveReceive;
    // Marks an operation on the offers while it runs. A question to the user runs the event loop, so
    // a withdrawal may come in the middle of one: it waits until the outermost operation is over, so
    // that no offer or row goes from under it.
    class OperationScope {
    public:
        explicit OperationScope(CChatFileReceiver& receiver) : m_receiver(receiver) { ++receiver.m_operationDepth; }
        ~OperationScope();
        OperationScope(const OperationScope&) = delete;
        OperationScope& operator=(const OperationScope&) = delete;

    private:
        CChatFileReceiver& m_receiver;
    };
    struct Withdrawal {
        DWORD address = 0;
        DWORD port = 0;
        DWORD packetNo = 0;
    };

    BOOL StartFileReceive(BOOL firstOfBatch);
    // Decides the name of an item whose name exists in the save folder; FALSE when it is skipped.
    // replace is set when the user agreed to replace the existing file.
    BOOL SettleTargetName(SharedFileRecord& file, BOOL firstOfBatch, BOOL& replace);
    void RenameItem(SharedFileRecord& file, const std::string& name);
    void RememberSaveFolder(const std::string& folder);
    void TellRenamed(const std::string& escapedOffered, const std::string& used);
    // How a receive ends: on its own (whole, failed, or closed by the sender), skipped by the user's
    // answer to a question about its name, or stopped by the user.
    enum class ReceiveEnd { kEnded, kSkipped, kStoppedByUser };
    void ReportFileReceiveEnd(ReceiveEnd end);
    // The line that ends a batch whose items all arrived whole.
    void WriteSummary(bool allForm, const SharedFileRecord& item);
    // The line that ends a receive stopped by the user (cancelled) or failed: what arrived of the batch.
    void WriteUnfinishedSummary(bool cancelled, std::uint64_t partialBytes, const SharedFileRecord& item);
    // "SIZE 平均速度:SIZE/s 费时:S秒  共" of the batch.
    std::string BatchFigures(std::uint64_t bytes) const;
    void ShowSummary(const std::string& line);
    void ContinueReceiveAll();
    // TRUE when the "全部接收" that just took an offer goes on with the next one into its folder.
    bool RunTakesNextOffer() const;
    // The summary's figures count from zero again.
    void StartNewBatch();
    // The current offer can no longer be received: its rows go and the user reads why, with the names
    // of its files; a receive of all offers goes on with the next when goOn.
    void DropCurrentOffer(const std::string& why, bool goOn);
    // The names of the offer's files that wait, for a line.
    static std::string OfferNames(const PendingOffer& offer);
    // A receive of all offers ends before its last: the offers it had not reached wait for the user.
    void EndChosenRun();
    // Sends the release (0x61) of the current offer, whose files the user rejected.
    void TellSenderRejected();
    // options: kOptionAutomatic when the program refused the offer, not the user.
    void ReleaseAtSender(DWORD address, DWORD port, DWORD packetNo, DWORD options = 0);
    // An offer beyond kMaxWaitingOffers: released at the sender; the user hears of the first only.
    void RefuseOffer(const MsgPacket& packet);
    void ReleaseCurrentOffer();
    // Lists the offer: its files become waiting rows; the first into an empty list starts the automatic
    // receive when that is on. Returns how many files it listed.
    int ListOffer(PendingOffer offer);
    // Offers behind the list take the places freed in it, oldest first.
    void ListOffersBehind();
    void AdvanceOffer();
    void LowerOfferNumbers();
    BOOL BringOfferToFront(int row);
    void SetRecvFileStatus(const SharedFileRecord* file, int state);
    void MoveToReceived(std::size_t row);
    void ReportFault(ReceiveFault fault, const std::string& path);
    FileEntry* RowOf(DWORD rowId);
    ReceiveAmount AutoReceiveLimits() const;
    bool OfferFitsAutoReceive(const PendingOffer& offer);
    // Reserves what the item may write from the budget; 0 when it does not fit.
    std::uint64_t ReserveAutoReceive(const PendingOffer& offer, const SharedFileRecord& file, ReceiveAmount& allowed);
    // The current offer is not received automatically: its files wait for the user, who is told why.
    void HoldForManualReceive(const std::string& why);

    FileReceiveWindow& m_window;
    CSettings* m_pSettings = nullptr;
    CMsgManager* m_pMsgManager = nullptr;
    const BuddyRecord* m_pPeer = nullptr;
    AutoReceiveBudget* m_pBudget = nullptr;
    std::function<SourceClass(const HostId&)> m_classOfSource;
    DWORD m_nextRowId = 0;
    DWORD m_receiveSerial = 0;
    BOOL m_bOverwriteAll = FALSE;
    bool m_refusalTold = false;
    bool m_behindTold = false;  // the user was told that offers wait behind the list
    std::unique_ptr<ActiveReceive> m_active;
    int m_operationDepth = 0;
    std::vector<Withdrawal> m_deferredWithdrawals;
    // The folder the rule or the user chose for the batch, and the one of the item being received
    // (another only when the user named another place for it).
    std::string m_batchFolder;
    OfferFolder m_offerFolder;  // the automatic receive's folders for the batch
    std::string m_saveFolder;
    // The batch: its files and bytes, when it began and ended (ticks).
    std::uint64_t m_batchBytes = 0;
    DWORD m_batchFiles = 0;
    DWORD m_batchStart = 0;
    DWORD m_batchEnd = 0;
};

// name, or when something of that name exists in folder, the first free "title(n).extension".
std::string FreeReceiveName(const std::string& folder, const std::string& name);
