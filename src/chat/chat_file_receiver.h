#pragma once
// What the user, or the automatic receive, does with the files a peer offers in a one-to-one chat:
// receiving one file under a chosen name or all files of an offer into a folder, rejecting, stopping,
// and going on to the next offer. Its rooms: the offers and their rows (PendingFileOffers), the
// automatic receive's rule, budget and naming (AutoReceiveRule), one item's worker
// (ActiveFileReceive) and the batch's summary (ReceiveBatch); the start and end of one item's receive
// are in chat_file_receive_run.cpp. Nothing here touches a widget: questions and displays go through
// FileReceiveWindow.
#include "chat/active_file_receive.h"
#include "chat/auto_receive_rule.h"
#include "chat/file_receive_window.h"
#include "chat/pending_file_offers.h"
#include "chat/receive_batch.h"
#include "net/source_ledger.h"
#include "platform/win_types.h"
#include "transfer/offer_folder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSettings;
class CMsgManager;
struct BuddyRecord;
struct MsgPacket;

class CChatFileReceiver {
public:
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
    // The rows of the receive list: waiting and being received, in offer order.
    const std::vector<FileEntry>& Rows() const { return m_offers.Rows(); }
    // The listed offers; the first is the current one.
    const std::vector<PendingOffer>& Offers() const { return m_offers.Listed(); }
    // The line that summed up the last batch.
    const std::string& LastSummary() const { return m_lastSummary; }

private:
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
    // Where the items of a batch go: the folder, the first item's name, and whether a save dialog chose
    // that name (items taken into a folder keep theirs, and one that exists there is asked about).
    struct BatchTarget {
        std::string folder;
        std::string name;
        BOOL namedByDialog = TRUE;
        bool continuesRun = false;  // the offer goes on the run of "全部接收" before it
    };
    enum class TargetFound { kFound, kNone, kHeld };
    // How a receive ends: on its own (whole, failed, or closed by the sender), skipped by the user's
    // answer to a question about its name, or stopped by the user.
    enum class ReceiveEnd { kEnded, kSkipped, kStoppedByUser };

    // The offers (chat_file_receiver.cpp).
    // FALSE when the automatic receive held the offer for the user: it did not fit the budget, or its
    // folder could not be made.
    BOOL ReceiveAllFiles();
    TargetFound AutomaticTarget(const SharedFileRecord& first, BatchTarget& target);
    TargetFound UserTarget(const SharedFileRecord& first, BatchTarget& target);
    // Lists the offer: its files become waiting rows; the first into an empty list starts the automatic
    // receive when that is on. Returns how many files it listed.
    int ListOffer(PendingOffer offer);
    // Offers behind the list take the places freed in it, oldest first.
    void ListOffersBehind();
    // An offer beyond the offers behind the list: released at the sender; the user hears of the first only.
    void RefuseOffer(const MsgPacket& packet);
    // Sends the release (0x61) of the current offer, whose files the user rejected.
    void TellSenderRejected();
    // options: kOptionAutomatic when the program refused the offer, not the user.
    void ReleaseAtSender(DWORD address, DWORD port, DWORD packetNo, DWORD options = 0);
    void ReleaseCurrentOffer();
    // The current offer goes: the next one is current.
    void AdvanceOffer();
    void ContinueReceiveAll();
    // TRUE when the "全部接收" that just took an offer goes on with the next one into its folder.
    bool RunTakesNextOffer() const;
    // The current offer can no longer be received: its rows go and the user reads why, with the names
    // of its files; a receive of all offers goes on with the next when goOn.
    void DropCurrentOffer(const std::string& why, bool goOn);
    // The current offer is not received automatically: its files wait for the user, who is told why.
    void HoldForManualReceive(const std::string& why);
    void TellRenamed(const std::string& escapedOffered, const std::string& used);

    // One item's receive, its start and its end (chat_file_receive_run.cpp).
    BOOL StartFileReceive(BOOL firstOfBatch);
    // The item's job: its save folder and name, its buffer and bounds, and where to fetch it from.
    void PrepareJob(const PendingOffer& offer, SharedFileRecord& file, BOOL replace, ReceiveAmount allowed);
    void LaunchReceive(SharedFileRecord& file);
    // Decides the name of an item whose name exists in the save folder; FALSE when it is skipped.
    // replace is set when the user agreed to replace the existing file.
    BOOL SettleTargetName(SharedFileRecord& file, BOOL firstOfBatch, BOOL& replace);
    void RenameItem(SharedFileRecord& file, const std::string& name);
    void RememberSaveFolder(const std::string& folder);
    void ReportFileReceiveEnd(ReceiveEnd end);
    // The names the job gave other than the offered ones, and the files it could not name.
    void TellItemNames(FileReceiveJob& job, SharedFileRecord& file);
    // The item arrived whole: the next one of the offer starts, or the batch ends with its summary.
    void FinishItem(SharedFileRecord* file, const SharedFileRecord& item);
    // The item did not arrive: its offer waits again for the user, or goes when its sender withdrew it.
    void EndUnfinished(ReceiveEnd end, bool refused, bool withdrawn, std::uint64_t partialBytes,
                       SharedFileRecord* file, const SharedFileRecord& item);
    void ShowSummary(const std::string& line);
    void SetRecvFileStatus(const SharedFileRecord* file, int state);
    void ReportFault(ReceiveFault fault, const std::string& path);

    FileReceiveWindow& m_window;
    CSettings* m_pSettings = nullptr;
    CMsgManager* m_pMsgManager = nullptr;
    std::function<SourceClass(const HostId&)> m_classOfSource;
    PendingFileOffers m_offers;
    AutoReceiveRule m_autoRule;
    DWORD m_receiveSerial = 0;
    BOOL m_bOverwriteAll = FALSE;
    BOOL m_bContinueAll = TRUE;
    std::unique_ptr<ActiveFileReceive> m_active;
    int m_operationDepth = 0;
    std::vector<Withdrawal> m_deferredWithdrawals;
    // The folder the rule or the user chose for the batch, and the one of the item being received
    // (another only when the user named another place for it).
    std::string m_batchFolder;
    OfferFolder m_offerFolder;  // the automatic receive's folders for the batch
    std::string m_saveFolder;
    ReceiveBatch m_batch;
    std::string m_lastSummary;
};
