/*
 * Serves the files the user has offered to the hosts that connect and ask for them. An accepted
 * connection waits in m_waiting until its request arrives, then becomes a job in m_jobs with a
 * thread that sends the item. The threads only post messages: progress, and an FD_CLOSE at the
 * end, which leads to FinishFileServing, where the thread is joined and the outcome told. Stopping
 * a send therefore means setting a reason and clearing running; the job itself goes later. Sockets
 * are charged to the ledger m_connections under their own number, from admission until they are
 * dropped or finished.
 */
#include "transfer/file_server.h"

#include "common/file_helpers.h"
#include "common/path_helpers.h"
#include "common/settings.h"
#include "net/engine_port.h"
#include "net/msg_engine.h"  // the engine window's message numbers
#include "net/msg_manager.h"
#include "net/packet_texts.h"
#include "net/chat_endpoint.h"
#include "platform/async_select.h"
#include "platform/clock.h"
#include "common/size_text.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kRequestBytes = 259;
constexpr int kServingTimeoutSteps = 180;
// The bit of FILETRANSOPT_STR that makes StartFileServing withhold a file written after it was
// offered.
constexpr DWORD kRefuseChangedFiles = 1;
constexpr UINT_PTR kOverdueTimer = 1;
constexpr UINT kOverdueCheckMs = 1000;
constexpr UINT_PTR kHeldFailureTimer = 2;
// A receiver that stops releases the offer just before it closes the connection; the release may still
// be on its way when the failed send is seen.
constexpr UINT kReleaseGraceMs = 1000;
constexpr const char* kStoppedByReceiver = " 发送中断：对方中断了接收。";
constexpr const char* kReceiverTooSlow = " 发送中断：对方接收得太慢。";
constexpr const char* kNoDescriptors = " 发送中断：同时打开的文件和连接太多，无法打开其中的文件夹，请稍后再发送。";
constexpr const char* kConnectionPushedOut = " 发送中断：连接让给了其他主机。";
// A send that stopped while the offer still holds the file: the receiver may take it again.
constexpr const char* kReceiverPaused = " 发送中断：对方中断了接收，文件仍为对方保留，对方可以再次接收。";
constexpr const char* kConnectionBroke =
    " 发送中断：连接断开了(网络问题，或对方的程序已退出)，文件仍为对方保留，对方可以再次接收。";
// Why a shared item asked for was not sent: what its path reaches now is not what was offered.
constexpr const char* kSharedItemChanged =
    " 或其中的文件夹已被移动、替换或换成了链接，不再是对方请求时的那一个，已拒绝发送。";

// Without settings, or with a piece size below 8, the defaults of ServingLimits stand.
ServingLimits LimitsOf(const CSettings* settings)
{
    ServingLimits limits;
    if (settings == nullptr) return limits;
    if (settings->TRANSMAX_STR >= 8) limits.transMax = settings->TRANSMAX_STR;
    limits.refuseChanged = (settings->FILETRANSOPT_STR & kRefuseChangedFiles) != 0;
    return limits;
}

}  // namespace

CFileServer::CFileServer(FileServerContext engine) : m_engine(std::move(engine)), m_shares(m_engine.settings)
{
    CreateWindowHandle();  // for the timer that closes overdue connections
    m_shares.SetTransferStopper([this](DWORD packetNo, const HostId* host) { StopServing(packetNo, host); });
    m_shares.SetWithdrawalTeller([this](DWORD packetNo, const HostId& host) {
        if (m_engine.manager != nullptr)
            m_engine.manager->SendNumber(&host, kCommandFilesWithdrawn, static_cast<int>(packetNo), 0, 0);
        TellWithdrawnToUser(packetNo, host);
    });
}

// One job of this offer to this host is enough to keep the notice back, even when the offer holds
// other files that were not being sent.
void CFileServer::TellWithdrawnToUser(DWORD packetNo, const HostId& host)
{
    // A transfer that ran tells its own end ("已取消发送!").
    if (std::any_of(m_jobs.begin(), m_jobs.end(), [&](const auto& job) {
            return job->request.packetNo == packetNo && job->host.address == host.address && job->host.port == host.port;
        }))
        return;
    const std::string names = UnreceivedNames(packetNo, host, [](const SharedFileRecord&) { return true; }).value_or("");
    if (names.empty()) return;
    WithChatOf(host.address, [&names](ChatEndpoint& chat) {
        chat.AddNoticeLine("您已取消发送这些文件，对方无法再接收: " + names, FALSE, kNoticeLineColor);
    });
}

// The callbacks capture this, so they are taken back before anything is torn down. Each thread is
// told to stop and joined before its socket is closed, since it may still be sending on it.
CFileServer::~CFileServer()
{
    m_shares.SetTransferStopper(nullptr);
    m_shares.SetWithdrawalTeller(nullptr);
    for (auto& job : m_jobs) {
        job->running = false;
        if (job->thread.joinable()) job->thread.join();
        CloseSocket(job->connection->socket);
    }
    for (auto& connection : m_waiting)
        CloseSocket(connection->socket);
}

void CFileServer::OnTransferProgress(WPARAM jobWord)
{
    // The job's end message always comes after its progress, but a progress message may still wait
    // for a job that ended otherwise.
    const auto* job = reinterpret_cast<const FileServingJob*>(jobWord);
    // The word is compared as an address with the jobs still held, and is read through only after
    // a match; a finished job's memory is already freed.
    const bool known = std::any_of(m_jobs.begin(), m_jobs.end(), [job](const auto& held) { return held.get() == job; });
    if (!known) return;
    const ServingProgress progress = ServingProgressOf(*job);
    const DWORD elapsed = job->connection->lastActivityTick - job->connection->openedTick;
    char text[128] = {};
    int percent = 0;
    // A folder whose total is not known gets a text with bytes and a file count instead of a share
    // of the whole. Its percent of -1 goes to the chat strip as it is, while the monitor gets 0.
    if (progress.total == 0 && job->isFolder) {
        FormatFolderTransferProgress(text, sizeof text, elapsed, static_cast<std::int64_t>(progress.done),
                                     static_cast<int>(progress.files));
        percent = -1;
    } else {
        FormatTransferProgress(text, sizeof text, elapsed, static_cast<std::int64_t>(progress.done),
                               static_cast<std::int64_t>(progress.total));
        // The divisor is at least 1 so that an empty file does not divide by zero: 0 of 0 gives 0,
        // and 50 of 200 gives 25.
        percent = static_cast<int>(progress.done * 100 / std::max<std::uint64_t>(progress.total, 1));
    }
    // A strip full to its end would read as cleared: 100 is kept for the end of the send.
    WithChatOf(job->connection->address, [percent](ChatEndpoint& chat) { chat.DrawSendProgress(std::min(percent, 99)); });
    if (TransferMonitorSink* monitor = m_shares.Monitor()) monitor->UpdateProgress(job->monitorKey, text, std::max(percent, 0));
}

// Windows are matched by address alone, without the port. With no chat open for the address the
// action does not run, so a notice sent this way is not shown.
void CFileServer::WithChatOf(DWORD address, const std::function<void(ChatEndpoint&)>& action)
{
    m_engine.port().AnyChatWindow([&](ChatEndpoint& chat) {
        if (chat.PeerAddress() != address) return FALSE;
        action(chat);
        return TRUE;
    });
}

// FD_CLOSE comes from two sides: the network, and a job's own thread once ServeFile reports its
// end. Jobs are searched first; a socket that belongs to none is looked for among the waiting
// connections. A second close for a socket already dealt with finds nothing and does no harm to
// the lists.
void CFileServer::OnTcpEvent(WPARAM socket, LPARAM event)
{
    if (WSAGETSELECTERROR(event) != 0) return;
    const SOCKET s = static_cast<SOCKET>(socket);
    switch (WSAGETSELECTEVENT(event)) {
        case FD_ACCEPT:
            AcceptConnection();
            break;
        case FD_READ:
            StartFileServing(s);
            break;
        case FD_CLOSE:
            for (auto& job : m_jobs) {
                if (job->connection->socket == s) {
                    FinishFileServing(job.get());
                    return;
                }
            }
            DropWaiting(s);
            break;
        default:
            break;
    }
}

void CFileServer::OnReleaseFiles(const MsgPacket* packet)
{
    const DWORD packetNo = static_cast<DWORD>(std::strtoul(PacketBodyText(*packet).c_str(), nullptr, 10));
    // The sends are stopped first because the report needs their keys to leave those files out.
    // EndFileTransfer comes last, so the names are read from the offer before the release is
    // entered in it.
    ReportRelease(*packet, packetNo, StopServingForReceiver(packetNo, *packet));
    m_shares.EndFileTransfer(packetNo, packet, nullptr, TRUE);
}

// Marks this host's sends of the offer as ended by the receiver and returns their monitor keys. A
// failure still held back is explained by the release, so it is shown now with that reason and
// forgotten. Running jobs are only flagged; their line appears when their threads have ended.
std::vector<std::string> CFileServer::StopServingForReceiver(DWORD packetNo, const HostId& host)
{
    std::vector<std::string> stopped;
    std::erase_if(m_heldFailures, [&](const HeldFailure& held) {
        if (held.packetNo != packetNo || held.end.address != host.address || held.port != host.port) return false;
        stopped.push_back(held.monitorKey);
        ShowServingEnd(held.end, kStoppedByReceiver);
        return true;
    });
    for (auto& job : m_jobs) {
        if (job->request.packetNo != packetNo || job->host.address != host.address || job->host.port != host.port)
            continue;
        job->stoppedByReceiver = true;
        job->running = false;
        // The job's own key: the offer it served may be gone already (its host left).
        stopped.push_back(job->monitorKey);
    }
    return stopped;
}

// Names the offered files this host has not received and now will not take. If the release only
// stopped a running send, no name is left and no line is added, since that send tells its own end.
void CFileServer::ReportRelease(const MsgPacket& packet, DWORD packetNo, const std::vector<std::string>& stopped)
{
    // The files whose transfer the release stopped are not named.
    const std::string names = UnreceivedNames(packetNo, packet, [&](const SharedFileRecord& file) {
        const std::string key = MonitorKey(file.fileId, packet.address, packet.port);
        return std::find(stopped.begin(), stopped.end(), key) == stopped.end();
    }).value_or("");
    if (names.empty()) return;
    // The receiving program marks a refusal of its own: its user never saw the offer.
    const char* why = (packet.command & kOptionAutomatic) != 0 ? "对方等待接收的文件太多，没有接收您发送的文件: "
                                                               : "对方拒绝接收文件: ";
    WithChatOf(packet.address, [&names, why](ChatEndpoint& chat) {
        chat.AddNoticeLine(why + names, FALSE, kNoticeLineColor);
    });
}

// No value means that the offer, or this host within it, is gone. An empty text means the offer
// still stands but no file passes both the status check and the filter. Callers such as
// UnfinishedOutcome depend on the difference.
std::optional<std::string> CFileServer::UnreceivedNames(DWORD packetNo, const HostId& host,
                                                        const std::function<bool(const SharedFileRecord&)>& named) const
{
    const FileShareRecord* share = m_shares.FindShare(packetNo);
    if (share == nullptr) return std::nullopt;
    const auto at = std::find_if(share->hosts.begin(), share->hosts.end(), [&host](const BuddyRecord* h) {
        return h->address == host.address && h->port == host.port;
    });
    if (at == share->hosts.end()) return std::nullopt;
    // The status table holds one row per host with a column per file. With 3 files, the host at
    // position 1 starts at 3, and its file 2 is status[5].
    const std::size_t row = static_cast<std::size_t>(at - share->hosts.begin()) * share->files.size();
    std::string names;
    for (std::size_t f = 0; f < share->files.size(); ++f) {
        if (share->status[row + f] == kFileReceived || !named(*share->files[f])) continue;
        names += (names.empty() ? "" : ", ") + GetPathFileName(share->files[f]->path);
    }
    return names;
}

// A null host stops the offer's sends to all its hosts. Nothing is joined or removed here, so the
// jobs stay in m_jobs until their closes are handled.
void CFileServer::StopServing(DWORD packetNo, const HostId* host)
{
    for (auto& job : m_jobs) {
        if (job->request.packetNo != packetNo) continue;
        if (host != nullptr && (job->host.address != host->address || job->host.port != host->port)) continue;
        job->stoppedByUser = true;
        job->running = false;
    }
}

void CFileServer::OnHostExit(const MsgPacket* packet)
{
    m_shares.ReleaseHost(packet);
}

// Besides answering, this fills in the connection's port from the first offered host with the same
// address. The port a TCP connection comes from is not the messenger port under which offers and
// statuses are kept.
BOOL CFileServer::IsShareDestination(TcpConnection* connection) const
{
    for (const auto& share : m_shares.Shares()) {
        for (const BuddyRecord* host : share->hosts) {
            if (host->address == connection->address) {
                connection->port = host->port;
                return TRUE;
            }
        }
    }
    return FALSE;
}

void CFileServer::AcceptConnection()
{
    if (m_engine.manager == nullptr) return;
    auto connection = std::make_unique<TcpConnection>();
    // A connection that cannot be kept is still taken off the listener's queue, and closed.
    if (!m_engine.manager->AcceptConnection(m_engine.engineWindow.GetSafeHwnd(), connection.get())) return;
    // The order matters: IsShareDestination sets the port that Admit passes on through ClassOf. A
    // connection from an address with no offer is closed before it is charged to the ledger.
    if (!IsShareDestination(connection.get()) || !Admit(*connection)) {
        CloseSocket(connection->socket);
        return;
    }
    m_waiting.push_back(std::move(connection));
    SetTimer(kOverdueTimer, kOverdueCheckMs);
}

// With no classOf installed, a host the user has offered nothing to counts as a stranger.
SourceClass CFileServer::ClassOf(const TcpConnection& connection) const
{
    // The user's own offer is its word, as a mark is: its fetches keep the marked hosts' part.
    if (m_shares.UserOfferedTo(connection.address)) return SourceClass::kMarked;
    HostId host{};
    host.address = connection.address;
    host.port = connection.port;
    return m_engine.classOf ? m_engine.classOf(host) : SourceClass::kStranger;
}

// Charges the connection to its address and class. The ledger may make room by evicting others,
// whose sockets are then dropped here, so admitting one connection can end a send already running.
bool CFileServer::Admit(const TcpConnection& connection)
{
    // A host's connections beyond its few are refused rather than ending its own earlier ones.
    if (m_connections.HeldBy(connection.address) >= kConnectionBounds.perAddress) return false;
    const SourceLedger::Admission admission =
        m_connections.Charge(static_cast<SourceLedger::Item>(connection.socket), connection.address, ClassOf(connection));
    m_connections.TakeDrops();  // each connection let go is told at its end
    for (const SourceLedger::Item evicted : admission.evicted)
        DropEvicted(static_cast<SOCKET>(evicted));
    return admission.admitted;
}

// An evicted socket is either still waiting for its request, and is closed at once, or belongs to
// a job, which must first let its thread end. Both lists are tried because the ledger knows only
// the number.
void CFileServer::DropEvicted(SOCKET socket)
{
    DropWaiting(socket);
    for (auto& job : m_jobs) {
        if (job->connection->socket != socket) continue;
        // The job's thread ends and posts its close, which finishes it.
        job->pushedOut = true;
        job->running = false;
    }
}

LRESULT CFileServer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kOverdueTimer) {
        DropOverdue();
        return 0;
    }
    if (message == WM_TIMER && wParam == kHeldFailureTimer) {
        ShowHeldFailures();
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

// Closes connections that sent no request within kRequestWaitMs of being accepted, so that silent
// ones do not keep their places in the ledger.
void CFileServer::DropOverdue()
{
    const DWORD now = GetTickCount();
    m_waiting.remove_if([this, now](const auto& connection) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
        // 0x00000100 is 512 ms.
        if (now - connection->openedTick < kRequestWaitMs) return false;
        // The ledger's entry goes before the socket is closed, because the system may give the
        // same number to a later connection.
        m_connections.Release(static_cast<SourceLedger::Item>(connection->socket));
        CloseSocket(connection->socket);
        return true;
    });
    // Connections that leave the list by other ways do not stop the timer; the next check finds
    // the list empty and does.
    if (m_waiting.empty()) KillTimer(kOverdueTimer);
}

void CFileServer::DropWaiting(SOCKET socket)
{
    m_waiting.remove_if([this, socket](const auto& connection) {
        if (connection->socket != socket) return false;
        m_connections.Release(static_cast<SourceLedger::Item>(socket));
        CloseSocket(socket);
        return true;
    });
}

// Turns a waiting connection into a job. Until the job is in m_jobs a failure just releases and
// closes the socket; from then on failures go through FinishFileServing, which also tells the user
// and ends the transfer in the offer. That call destroys the job, so served must not be used after
// it. The return value is TRUE when a thread was started or the changed file was settled without
// sending.
BOOL CFileServer::StartFileServing(SOCKET socket)
{
    auto found = std::find_if(m_waiting.begin(), m_waiting.end(),
                              [socket](const auto& connection) { return connection->socket == socket; });
    if (found == m_waiting.end()) return FALSE;
    std::unique_ptr<TcpConnection> connection = std::move(*found);
    m_waiting.erase(found);
    MakeConnectionBlocking(m_engine.engineWindow.GetSafeHwnd(), connection.get());

    // The extra byte stays zero whatever is read, so the request is always a terminated text, even
    // at the full 259 bytes.
    char request[kRequestBytes + 1] = {};
    const int read = ReceiveBytes(socket, request, kRequestBytes);
    auto job = std::make_unique<FileServingJob>();
    if (read <= 0 || !m_shares.BeginFileTransfer(*connection, request, &job->request)) {
        m_connections.Release(static_cast<SourceLedger::Item>(socket));
        CloseSocket(socket);
        return FALSE;
    }
    job->connection = std::move(connection);
    job->limits = LimitsOf(m_engine.settings);
    job->sent = job->request.offset;
    // The job takes its own copies of the path, host and monitor key, so that its end can be told
    // and matched without looking into the offer.
    job->path = job->request.file->path;
    job->served = job->request.file->served;
    job->walked = job->request.file->walked;
    job->host = *job->request.host;
    job->monitorKey = MonitorKey(job->request.file->fileId, job->host.address, job->host.port);
    job->offeredSize = job->request.file->size;
    // As offered, until the item is read: a fetch refused before that still names a folder as one.
    job->isFolder = ItemKind(job->request.file->attributes) == kItemFolder ? TRUE : FALSE;
    // Time starts again here, so the elapsed time shown with the progress leaves out the wait for
    // the request.
    job->connection->openedTick = job->connection->lastActivityTick = GetTickCount();
    FileServingJob* served = job.get();
    m_jobs.push_back(std::move(job));

    FileFindData entry;
    if (!ReadServedItem(*served, entry)) {
        FinishFileServing(served);
        return FALSE;
    }
    served->isFolder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool folderStream = served->request.command == kCommandGetDirFiles;
    served->state = served->isFolder || folderStream ? kServeStart : kServeFileData;
    // A folder can only go out as a folder stream; a request for plain file data that turns out to
    // reach a folder fails.
    if (served->isFolder && !folderStream) {
        FinishFileServing(served);
        return FALSE;
    }
    if (!served->isFolder && served->limits.refuseChanged &&
        entry.lastWriteTime > served->request.shareTime) {
        // A file changed since it was offered is not sent; the host counts as having it.
        served->state = kServeDone;
        FinishFileServing(served);
        return TRUE;
    }
    // Only a plain file is opened before the thread starts, so a file that cannot be opened fails
    // at once. A folder stream begins at kServeStart and is left to ServeFile.
    if (!folderStream && !OpenFileForSending(*served)) {
        FinishFileServing(served);
        return FALSE;
    }
    const HWND window = m_engine.engineWindow.GetSafeHwnd();
    // Set before the thread starts: set from inside it, it could undo a stop asked for in the
    // meantime.
    served->running = true;
    // The end is posted rather than handled here, because FinishFileServing joins this thread and
    // a thread cannot join itself. The bare FD_CLOSE has no error in its high word, so OnTcpEvent
    // lets it through.
    served->thread = std::thread([served, window] {
        ServeFile(*served, kServingTimeoutSteps, [served, window](bool finished) {
            if (finished)
                ::PostMessage(window, WM_TCP_SOCKET_EVENT, served->connection->socket, FD_CLOSE);
            else
                ::PostMessage(window, WM_TRANSFER_PROGRESS, reinterpret_cast<WPARAM>(served), 0);
        });
    });
    return TRUE;
}

// Ends a job in whatever state it is, with or without a thread. The join comes first: after it the
// thread no longer uses the socket, and the state and reasons it left can be read without a race.
// The job is destroyed by the last statement, so the caller's pointer is dead on return.
void CFileServer::FinishFileServing(FileServingJob* job)
{
    job->running = false;
    if (job->thread.joinable()) job->thread.join();
    m_connections.Release(static_cast<SourceLedger::Item>(job->connection->socket));
    CloseSocket(job->connection->socket);
    if (job->state != kServeDone) job->state = kServeFailed;
    const bool changed = job->state != kServeDone && job->itemChanged;
    // The end is copied out of the job because a held failure is shown after the job is gone.
    const ServingEnd end{job->connection->address, job->isFolder != FALSE, job->path,
                         SkippedLinksNotice(job->path, job->skippedLinks),
                         changed ? job->path + kSharedItemChanged : std::string()};
    // The first reason that fits is told, so the order ranks them: a send that the user cancelled
    // and the receiver also released reads as cancelled by the user. A send without a known reason
    // is held, in case a release arrives to explain it.
    if (job->state == kServeDone)
        ShowServingEnd(end, " 发送完成!");
    else if (changed)
        ShowServingEnd(end, " 发送失败!");
    else if (job->noDescriptors)
        ShowServingEnd(end, kNoDescriptors);
    else if (job->stoppedByUser)
        ShowServingEnd(end, " 已取消发送!");
    else if (job->stoppedByReceiver)
        ShowServingEnd(end, kStoppedByReceiver);
    else if (job->pushedOut)
        ShowServingEnd(end, kConnectionPushedOut);
    else if (job->tooSlow)
        ShowServingEnd(end, kReceiverTooSlow);
    else
        HoldFailure({end, job->request.packetNo, job->host.port, job->monitorKey, GetTickCount(),
                     job->receiverClosed});
    // This still reads the job's host and request, so it must come before the job is removed.
    m_shares.EndFileTransfer(job->request.packetNo, &job->host, job->request.file,
                             job->state == kServeDone ? TRUE : FALSE);
    m_jobs.remove_if([job](const auto& held) { return held.get() == job; });
}

// Fills the strip to 100, which clears it, and then adds the outcome line. The lines on skipped
// links and on a changed item follow when they have text.
void CFileServer::ShowServingEnd(const ServingEnd& end, const char* outcome)
{
    const std::string line = std::string(end.isFolder ? "文件夹 " : "文件 ") + end.path + outcome;
    WithChatOf(end.address, [&line, &end](ChatEndpoint& chat) {
        chat.DrawSendProgress(100);
        chat.AddNoticeLine(line, FALSE, kNoticeLineColor);
        if (!end.skippedLinks.empty()) chat.AddNoticeLine(end.skippedLinks, FALSE, kNoticeLineColor);
        if (!end.changed.empty()) chat.AddNoticeLine(end.changed, FALSE, kNoticeLineColor);
    });
}

// The check runs every 500 ms against a grace of 1000 ms, so a failure is shown at the first check
// that finds it at least 1000 ms old, unless StopServingForReceiver takes it out before.
void CFileServer::HoldFailure(HeldFailure failure)
{
    m_heldFailures.push_back(std::move(failure));
    SetTimer(kHeldFailureTimer, kReleaseGraceMs / 2);
}

void CFileServer::ShowHeldFailures()
{
    const DWORD now = GetTickCount();
    std::erase_if(m_heldFailures, [this, now](const HeldFailure& held) {
        if (now - held.heldTick < kReleaseGraceMs) return false;
        ShowServingEnd(held.end, UnfinishedOutcome(held));
        return true;
    });
    if (m_heldFailures.empty()) KillTimer(kHeldFailureTimer);
}

// Judged when the line is shown, not when the send failed, since the offer may have been withdrawn
// during the grace. Only the presence of a value counts: an empty text still means that the offer
// stands for this host. What is returned is constant text, so no caller has to free or copy it.
const char* CFileServer::UnfinishedOutcome(const HeldFailure& held) const
{
    HostId host{};
    host.address = held.end.address;
    host.port = held.port;
    // The offer still holds the file for the host: it may take it again.
    if (!UnreceivedNames(held.packetNo, host, [](const SharedFileRecord&) { return true; })) return " 发送失败!";
    return held.receiverClosed ? kReceiverPaused : kConnectionBroke;
}
