#pragma once
// The sender's side of file transfers on the messenger port: it owns the file-share manager, takes the
// TCP listener's connections from destinations of offers, checks each request with the manager and
// serves it on a thread of its own, and ends a host's offers when the host releases them or leaves.
// Connections from other addresses, and requests that are not for an offered file, are closed. The
// connections held (waiting or served) are charged in a ledger by the host's class: a few per host, a
// bound for strangers and in all, and a part kept for marked hosts and hosts the user sent files to,
// which take room from strangers' and listed hosts' connections. A connection that has not sent its
// request within a few seconds is closed, and a receiver below the minimum rate is dropped.
#include "net/engine_handlers.h"
#include "net/source_ledger.h"
#include "platform/message_window.h"
#include "transfer/companion_contexts.h"
#include "transfer/file_serving_job.h"
#include "transfer/file_share_manager.h"

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ChatEndpoint;

class CFileServer : public TransferHandler, private MessageWindow {
public:
    // A few per host, half of all for strangers together, a quarter kept for marked hosts.
    static constexpr SourceBounds kConnectionBounds{8, 32, 64, 16};
    static constexpr DWORD kRequestWaitMs = 5000;

    // The shell registers it and its manager with the engine while it lives.
    explicit CFileServer(FileServerContext engine);
    ~CFileServer() override;
    CFileServer(const CFileServer&) = delete;
    CFileServer& operator=(const CFileServer&) = delete;

    CFileShareManager& Shares() { return m_shares; }

    void OnTransferProgress(WPARAM job) override;
    void OnTcpEvent(WPARAM socket, LPARAM event) override;
    void OnReleaseFiles(const MsgPacket* packet) override;
    void OnHostExit(const MsgPacket* packet) override;
    std::string RegisterOffer(DWORD packetNo, const std::vector<std::string>& paths,
                              const std::vector<BuddyRecord*>& recipients, int room, int* unlisted) override;

    // TRUE when the peer's address is a destination of an offer; the connection takes that host's port.
    BOOL IsShareDestination(TcpConnection* connection) const;
    BOOL StartFileServing(SOCKET socket);
    void FinishFileServing(FileServingJob* job);

    // The connections held now, waiting for their request or served.
    int ConnectionCount() const { return static_cast<int>(m_connections.Total()); }

private:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void AcceptConnection();
    // The class a connection is charged in: a host the user offered files to counts as marked.
    SourceClass ClassOf(const TcpConnection& connection) const;
    // Charges the connection (by its socket), dropping those the ledger evicts for it; FALSE when refused.
    bool Admit(const TcpConnection& connection);
    // A held connection the ledger let go: a waiting one is closed, a served one stops.
    void DropEvicted(SOCKET socket);
    // Closes the waiting connections whose request is overdue.
    void DropOverdue();
    // Tells the jobs of the offer (to that host, or to all) to stop; each ends on its thread as usual.
    void StopServing(DWORD packetNo, const HostId* host);
    // The releasing host's running transfers of the offer stop as stopped by it; their monitor keys.
    std::vector<std::string> StopServingForReceiver(DWORD packetNo, const HostId& host);
    // The line in the host's chat window when it released an offer: its user rejected the files, or
    // (automatic) its program took no more offers; the files whose transfer it stopped are not named.
    void ReportRelease(const MsgPacket& packet, DWORD packetNo, const std::vector<std::string>& stopped);
    // The names of the offer's files that the host has not received and that named takes, joined by
    // ", "; nothing when the offer or the host in it is gone.
    std::optional<std::string> UnreceivedNames(DWORD packetNo, const HostId& host,
                                               const std::function<bool(const SharedFileRecord&)>& named) const;
    // What the end line of a served item names: its destination, its kind and path, and the links of a
    // folder that were not followed.
    struct ServingEnd {
        DWORD address = 0;
        bool isFolder = false;
        std::string path;
        std::string skippedLinks;
        std::string changed;  // why a shared item was not sent: it is no longer what was offered
    };
    // The end line in the destination's chat window: "文件 %s 发送完成!", "... 发送失败!", "... 已取消
    // 发送!", "... 发送中断：" and why (the receiver stopped, read too slowly, or its connection went to
    // a host of a higher class), then the links' notice and the changed item's reason.
    void ShowServingEnd(const ServingEnd& end, const char* outcome);
    // The user withdrew an offer that the host had not fetched whole: the host's chat names the files
    // it can no longer take, unless one of them was being sent (its end line says so).
    void TellWithdrawnToUser(DWORD packetNo, const HostId& host);
    // A send that failed for no reason known yet waits a moment for the receiver's release, which names
    // the receiver's stop; without one, while the offer still holds the file for the receiver, it reads
    // as interrupted (by the receiver's close or by the connection) with the file kept for it, else as
    // failed.
    struct HeldFailure {
        ServingEnd end;
        DWORD packetNo = 0;
        DWORD port = 0;
        std::string monitorKey;
        DWORD heldTick = 0;
        bool receiverClosed = false;
    };
    void HoldFailure(HeldFailure failure);
    void ShowHeldFailures();
    const char* UnfinishedOutcome(const HeldFailure& held) const;
    void DropWaiting(SOCKET socket);
    // Runs action on the chat window of the peer at the address, when one is open.
    void WithChatOf(DWORD address, const std::function<void(ChatEndpoint&)>& action);

    FileServerContext m_engine;
    CFileShareManager m_shares;
    std::list<std::unique_ptr<TcpConnection>> m_waiting;  // accepted, request not read yet
    std::list<std::unique_ptr<FileServingJob>> m_jobs;
    std::vector<HeldFailure> m_heldFailures;
    SourceLedger m_connections{kConnectionBounds};  // by socket
};
