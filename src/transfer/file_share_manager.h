#pragma once
// The sender's register of offered files: which files went out under which packet number to which
// hosts, and how far each host has got with each file. It checks every file request that arrives over
// TCP and hears the end of every transfer; an offer lives until each destination has all its files,
// released them or left.
#include "net/buddy_list.h"
#include "net/chat_endpoint.h"
#include "net/message_commands.h"
#include "net/source_ledger.h"
#include "platform/file_system.h"
#include "transfer/attached_file_list.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CSettings;
struct TcpConnection;

// What the transfer monitor hears of the offers: one row per file and destination, known by its key.
// The monitor window implements it; every call does nothing while that window is not shown.
class TransferMonitorSink {
public:
    virtual void SetEntryStatus(const std::string& key, const std::string& text) = 0;
    // A served transfer's progress text and percentage (-1 for none).
    virtual void UpdateProgress(const std::string& key, const std::string& text, int percent) = 0;
    virtual void RemoveEntry(const std::string& key) = 0;
    virtual BOOL RefreshIfVisible() = 0;
    // The manager goes: the monitor must not reach it any more.
    virtual void ManagerGone() = 0;

protected:
    ~TransferMonitorSink() = default;
};

// Status texts of a monitor row.
inline constexpr const char* kMonitorWaiting = "等待对方接收";
inline constexpr const char* kMonitorReceiving = "对方正在接收...";
inline constexpr const char* kMonitorReceived = "对方接收完成";
inline constexpr const char* kMonitorFailed = "发送失败";

// The key of a file and destination: "%d%u%d" of the file id, the host's address and its port.
std::string MonitorKey(DWORD fileId, DWORD address, DWORD port);

// Whether some host is receiving a file of the offer.
bool HasRunningTransfer(const FileShareRecord& share);

// An accepted file request.
struct FileTransferRequest {
    SharedFileRecord* file = nullptr;
    BuddyRecord* host = nullptr;
    std::uint64_t offset = 0;
    DWORD packetNo = 0;
    DWORD command = 0;  // its low byte
    std::int64_t shareTime = 0;
};

class CFileShareManager {
public:
    // Offers made for peers' download requests, charged to the asking address: a normal browser keeps
    // far fewer waiting; a flood of requests costs the flooder its own oldest offers first.
    static constexpr SourceBounds kRequestedOfferBounds{64, 128, 512};
    // A marked asker may be a forger at a buddy's address: its offers give way to its newer ones only
    // once they have waited this long, so that forged requests delay the buddy's next offer instead of
    // withdrawing the one it is fetching.
    static constexpr DWORD kMarkedOfferKeptMs = 5 * 60 * 1000;

    explicit CFileShareManager(CSettings* settings);
    ~CFileShareManager();
    CFileShareManager(const CFileShareManager&) = delete;
    CFileShareManager& operator=(const CFileShareManager&) = delete;

    FileShareRecord* FindShare(DWORD packetNo) const;
    // Null when an offer with that packet number exists.
    FileShareRecord* AddShare(DWORD packetNo);
    // FALSE when the offer holds that path already or the path cannot be read.
    BOOL AddSharedFile(FileShareRecord* share, const std::string& path);
    BOOL FillFileInfo(const std::string& path, SharedFileRecord* file);
    // The offer of a peer's download request: each item's size, time and kind as the request's walk read
    // them. Charged to the asker; the offers the charge evicts are withdrawn. Null when no item could be
    // added, or, with refused set, when the ledger refused it (or a marked asker's offers are all younger
    // than kMarkedOfferKeptMs).
    FileShareRecord* AddRequestedShare(DWORD packetNo, const RequestedShareOffer& request, bool* refused);
    // Hears of the requested offers the ledger refused or withdrew, with their askers.
    void SetOfferDropsHandler(std::function<void(const SourceDrops&)> dropped)
    {
        m_offersDropped = std::move(dropped);
    }
    // The destinations of the offer (each holds a reference on a record of the manager's host list)
    // with every file waiting for each; the send time becomes now.
    BOOL SetShareHosts(FileShareRecord* share, std::span<BuddyRecord* const> recipients);

    // Checks a request read from a connection and marks the file as being received by its host.
    BOOL BeginFileTransfer(const TcpConnection& connection, const char* requestText,
                           FileTransferRequest* out);
    // The end of one file's transfer for one host; without a file, the host gives up all files of the
    // offer. FALSE when the offer or the host is not there.
    BOOL EndFileTransfer(DWORD packetNo, const HostId* host, const SharedFileRecord* file, BOOL success);
    // Ends every offer to that host.
    void ReleaseHost(const HostId* host);
    void ReleaseShare(FileShareRecord* share);

    // Stops the running transfers of an offer, to one host or (null) to all; each ends on its own thread
    // and reports its end as stopped. The file server installs it.
    using TransferStopper = std::function<void(DWORD packetNo, const HostId* host)>;
    void SetTransferStopper(TransferStopper stopper) { m_stopTransfers = std::move(stopper); }
    // Tells a destination that the offer was withdrawn before it fetched every file, so that its list
    // lets the offer go. The file server installs it.
    using WithdrawalTeller = std::function<void(DWORD packetNo, const HostId& host)>;
    void SetWithdrawalTeller(WithdrawalTeller teller) { m_tellWithdrawn = std::move(teller); }
    // The user withdraws an offer: its running transfers stop (their receivers see the connection
    // close), then it goes.
    void WithdrawShare(FileShareRecord* share);
    // Whether the user offered files to a host at that address: an offer not made for a download request.
    bool UserOfferedTo(DWORD address) const;
    // Whether a file of some offer is being received by that host.
    bool HasRunningTransferTo(const HostId& host) const;
    // The user stops what is being sent to that host: every offer with a transfer running to it stops
    // it and gives the host up. Returns how many offers did.
    int WithdrawRunningTo(const HostId& host);
    // The message that carried the offer did not reach the host: its files for the host show as failed.
    void MarkOfferFailed(DWORD packetNo, const HostId& host);

    // The monitor told of every change, or null.
    void SetMonitor(TransferMonitorSink* monitor) { m_pMonitor = monitor; }
    TransferMonitorSink* Monitor() const { return m_pMonitor; }

    // The offers, oldest first.
    const std::list<std::unique_ptr<FileShareRecord>>& Shares() const { return m_shares; }

private:
    int FindHost(const FileShareRecord* share, const HostId* host) const;
    void DropHost(FileShareRecord* share, int hostIndex);
    void ReleaseHostRecord(BuddyRecord* record);

    // Whether a marked asker at its bound would withdraw an offer younger than kMarkedOfferKeptMs.
    bool KeepsMarkedAskersOffers(const RequestedShareOffer& request) const;
    void RefreshMonitor() const;
    // The record's kind, size, time and remembered folder from the item's entry.
    void FillFromEntry(const FileFindData& entry, std::uint64_t folderSize, const std::string& path,
                       SharedFileRecord* file) const;

    CSettings* m_pSettings;
    TransferMonitorSink* m_pMonitor = nullptr;
    TransferStopper m_stopTransfers;
    WithdrawalTeller m_tellWithdrawn;
    std::list<std::unique_ptr<FileShareRecord>> m_shares;
    CBuddyList m_hosts;  // the destination records, shared by the offers
    SourceLedger m_requestedOffers{kRequestedOfferBounds};  // by packet number
    std::function<void(const SourceDrops&)> m_offersDropped;
};

// Offers the paths under packetNo to the recipients: registers the offer with the manager and writes its
// attached-file list into listText. The number of files offered; 0 (and no offer) when no path could be
// read or an offer of that packet number exists.
int OfferFiles(CFileShareManager& manager, DWORD packetNo, const std::vector<std::string>& paths,
               std::span<BuddyRecord* const> recipients, std::string& listText);
