/*
 * Connects a command socket and an image socket to one host, then trades frames over them.
 * RequestImage and SendInput test the shared atomic flags and post jobs: the command thread
 * connects, sends commands and awaits acknowledgements, while the image thread runs ReceiveImage.
 * A job that fails to send, or an image that breaks off, clears m_connected, and further requests
 * are then refused until a new Connect. Close raises m_stopping, shuts the sockets down, drains
 * both threads and only then closes the handles; Connect goes through it first, so no old job
 * meets a new link.
 */
#include "transfer/remote_viewer_link.h"

#include "platform/last_error.h"
#include "transfer/remote_assist_frames.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace {

// Long waits are cut into slices of this length, so that m_stopping is noticed within about a
// tenth of a second.
constexpr int kStopCheckMs = 100;
constexpr int kGreetingSize = 512;
constexpr int kGreetingKept = 510;
constexpr int kAckSize = 5;
constexpr int kImagePiece = 1024;
constexpr UINT kMaxScreenSide = 32768;

}  // namespace

// m_thread is the last member, so the lock, the queue and the flags exist before Run first touches
// them.
LinkJobThread::LinkJobThread() : m_thread([this] { Run(); }) {}

// Jobs still queued are run before the join returns, because Run leaves only on an empty queue.
LinkJobThread::~LinkJobThread()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void LinkJobThread::Post(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
}

// Must not be called from a job of the same thread: m_running stays true until that job returns,
// so the wait would never end. The link's callbacks run inside such jobs and so must not call
// Connect, Leave or Drop themselves.
void LinkJobThread::Drain()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_running; });
}

bool LinkJobThread::Idle() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_jobs.empty() && !m_running;
}

// Counts waiting jobs only; the one being run has already left the queue.
std::size_t LinkJobThread::Backlog() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_jobs.size();
}

void LinkJobThread::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_ending || !m_jobs.empty(); });
        if (m_jobs.empty()) return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        // The job runs unlocked, so that other threads can post or ask for the backlog meanwhile,
        // and the job itself can post.
        lock.unlock();
        job();
        lock.lock();
        m_running = false;
        // Drain waits on the same condition variable as Run and has to hear that the job is over.
        m_changed.notify_all();
    }
}

CRemoteViewerLink::~CRemoteViewerLink()
{
    Drop();
}

std::string CRemoteViewerLink::Greeting() const
{
    std::lock_guard<std::mutex> lock(m_greetingLock);
    return m_greeting;
}

// Blocks until the jobs of the earlier link are done, then returns while the new connect is still
// under way.
void CRemoteViewerLink::Connect(DWORD address, UINT port)
{
    Drop();
    m_commands.Post([this, address, port] { ConnectNow(address, port); });
}

bool CRemoteViewerLink::ConnectOne(SOCKET socket, DWORD address, UINT port)
{
    // A host that does not answer must not hold the thread for the system's long connect timeout.
    SetNonBlocking(socket, true);
    const bool now = ConnectSocket(socket, address, htons(static_cast<uint16_t>(port))) == 0;
    bool connected = now;
    if (!now && WSAGetLastError() == WSAEWOULDBLOCK) {
        for (int waited = 0; waited < kConnectWaitMs && !m_stopping; waited += kStopCheckMs) {
            const int ready = WaitForSocket(socket, true, kStopCheckMs);
            if (ready < 0) break;
            if (ready > 0) {
                // A writable socket only means the attempt is over; SO_ERROR tells whether it
                // succeeded.
                connected = GetIntOption(socket, SOL_SOCKET, SO_ERROR) == 0;
                break;
            }
        }
    }
    SetNonBlocking(socket, false);
    return connected && !m_stopping;
}

// Each attempt may wait 3 s for the command channel, 3 s for its acknowledgement and 3 s for the
// image channel. With four pauses of 2 s between five attempts, a failing connect can take about
// 53 s unless it is stopped.
void CRemoteViewerLink::ConnectNow(DWORD address, UINT port)
{
    bool connected = false;
    for (int attempt = 0; attempt < kConnectAttempts && !connected && !m_stopping; ++attempt) {
        if (attempt > 0)
            for (int waited = 0; waited < kConnectPauseMs && !m_stopping; waited += kStopCheckMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(kStopCheckMs));
        const SOCKET command = OpenSocket(SOCK_STREAM);
        const SOCKET image = OpenSocket(SOCK_STREAM);
        {
            // The handles are published before connecting, so that Close can shut them down from
            // another thread during the attempt.
            std::lock_guard<std::mutex> lock(m_socketLock);
            m_commandSocket = command;
            m_imageSocket = image;
        }
        if (command == INVALID_SOCKET || image == INVALID_SOCKET || !ConnectOne(command, address, port)) {
            CloseSockets();
            continue;
        }
        // The server's first byte says it took the command channel; only then the image channel.
        BYTE ack[kAckSize];
        if (WaitForSocket(command, false, kConnectWaitMs) <= 0 || RecvFrame(command, ack, sizeof ack, nullptr, 0) <= 0 ||
            !ConnectOne(image, address, port)) {
            CloseSockets();
            continue;
        }
        connected = true;
    }
    if (connected) {
        // The zero filling makes a greeting that never comes an empty text; the link counts as
        // connected all the same.
        char greeting[kGreetingSize + 1] = {};
        if (WaitForSocket(m_commandSocket, false, kConnectWaitMs) > 0)
            RecvFrame(m_commandSocket, greeting, kGreetingSize, nullptr, 0);
        std::lock_guard<std::mutex> lock(m_greetingLock);
        // The frame's type byte leads the text.
        m_greeting.assign(greeting + 1, strnlen(greeting + 1, kGreetingKept));
    }
    // Set before the callback, so that IsConnected already agrees with the result it reports.
    m_connected = connected;
    if (onConnected) onConnected(connected ? TRUE : FALSE);
}

bool CRemoteViewerLink::SendCommand(BYTE type, const BYTE* payload, int length)
{
    // Held during the whole send, so that the last command from Close cannot land in the middle of
    // this frame.
    std::lock_guard<std::mutex> lock(m_socketLock);
    // A full send counts the type byte as well as the payload.
    return SendFrame(m_commandSocket, payload, length, type, false) == length + 1;
}

BOOL CRemoteViewerLink::RequestImage(UINT colourMode, UINT compression)
{
    // The exchange claims the single image slot in one step, so two callers cannot both get
    // through. The link is tested first, so a refusal for want of one leaves the slot free.
    if (!m_connected || m_imageAwaited.exchange(true)) return FALSE;
    m_commands.Post([this] {
        if (!SendCommand(kAssistFrame, nullptr, 0)) m_connected = false;
    });
    m_images.Post([this, colourMode, compression] { ReceiveImage(colourMode, compression); });
    return TRUE;
}

bool CRemoteViewerLink::ReceiveExactly(SOCKET socket, BYTE* data, std::size_t length, int waitMs)
{
    std::size_t received = 0;
    while (received < length) {
        int waited = 0;
        int ready = 0;
        // The time waited starts again for each piece: a slow sender is kept as long as no gap
        // reaches waitMs. On a timeout ready is still 0, which the next test treats as a failure.
        while (!m_stopping && (ready = WaitForSocket(socket, false, kStopCheckMs)) == 0 && (waited += kStopCheckMs) < waitMs) {
        }
        if (m_stopping || ready <= 0) return false;
        // 2500 bytes are asked for as 1024, 1024 and 452 when each piece comes whole; a shorter
        // receipt only adds rounds.
        const int piece = static_cast<int>(std::min<std::size_t>(kImagePiece, length - received));
        const int got = RecvFrame(socket, data + received, piece, nullptr, 0);
        if (got <= 0) return false;
        received += static_cast<std::size_t>(got);
    }
    return true;
}

void CRemoteViewerLink::ReceiveImage(UINT colourMode, UINT compression)
{
    // Copied without the lock: the handle is set before m_connected becomes true and closed only
    // after this thread is drained.
    const SOCKET socket = m_imageSocket;
    BYTE request[8];
    PutU32(request, colourMode);
    PutU32(request + 4, compression);
    // One type byte, then the size at 1, the width at 5 and the height at 9, four bytes each.
    BYTE header[13];
    HGLOBAL block = nullptr;
    bool whole = false;
    if (SendFrame(socket, request, sizeof request, 0, false) == sizeof request &&
        ReceiveExactly(socket, header, sizeof header, kImageWaitMs) && header[0] == kAssistFrame) {
        const std::size_t size = GetU32(header + 1);
        const UINT width = GetU32(header + 5), height = GetU32(header + 9);
        // A size or a screen beyond any real desktop is a damaged or hostile link, not an image.
        if (size > 0 && size <= kMaxImageBytes && width <= kMaxScreenSide && height <= kMaxScreenSide) {
            block = GlobalAllocZeroed(size);
            BYTE* bytes = block != nullptr ? GlobalLock(block) : nullptr;
            whole = bytes != nullptr && ReceiveExactly(socket, bytes, size, kImageWaitMs);
            if (bytes != nullptr) GlobalUnlock(block);
            if (whole) {
                // Cleared before the callback, so that the receiver can ask for the next image
                // from within it.
                m_imageAwaited = false;
                if (onImage)
                    onImage(block, compression, width, height);
                else
                    GlobalFree(block);
                return;
            }
        }
    }
    GlobalFree(block);
    // What is left of a broken image would be read as the next one: the link goes and is made anew.
    m_connected = false;
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        // Only shut down here; the handle itself stays valid until CloseSockets.
        if (m_imageSocket != INVALID_SOCKET) shutdown(m_imageSocket, SHUT_RDWR);
    }
    m_imageAwaited = false;
    if (onImageMissed) onImageMissed();
}

void CRemoteViewerLink::SendInput(BYTE type, UINT first, UINT second, UINT third, int argumentCount)
{
    // Moves that pile up behind a slow link are left out; buttons and keys are not.
    if (!m_connected || (type == kAssistMouseMove && m_commands.Backlog() >= kMoveBacklog)) return;
    // The round is noted when the input is queued. If three inputs carry round 4 and the first
    // goes unanswered, the round becomes 5 and the other two are discarded at the test below.
    m_commands.Post([this, type, first, second, third, argumentCount, round = m_inputRound.load()] {
        BYTE payload[12];
        PutU32(payload, first);
        PutU32(payload + 4, second);
        PutU32(payload + 8, third);
        if (!m_connected || round != m_inputRound) return;
        // Two arguments send 8 bytes and three send 12, the whole payload, so argumentCount must
        // not exceed 3.
        if (!SendCommand(type, payload, 4 * argumentCount)) {
            m_connected = false;
            return;
        }
        // The server answers input only while the user's grant stands: without the answer, the input
        // queued behind this was made without control too and is not sent later, when it might be.
        BYTE ack[2];
        if (WaitForSocket(m_commandSocket, false, kAckWaitMs) <= 0 || RecvFrame(m_commandSocket, ack, sizeof ack, nullptr, 0) <= 0)
            ++m_inputRound;
    });
}

void CRemoteViewerLink::Leave()
{
    Close(m_connected ? kAssistExit : kAssistClose);
}

void CRemoteViewerLink::Drop()
{
    Close(kAssistClose);
}

void CRemoteViewerLink::CloseSockets()
{
    std::lock_guard<std::mutex> lock(m_socketLock);
    for (SOCKET* socket : {&m_commandSocket, &m_imageSocket}) {
        if (*socket != INVALID_SOCKET) CloseSocket(*socket);
        *socket = INVALID_SOCKET;
    }
}

void CRemoteViewerLink::Close(BYTE lastCommand)
{
    m_stopping = true;
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        SendFrame(m_commandSocket, nullptr, 0, lastCommand, false);
        // The shutdown wakes a thread that is waiting on either socket, which keeps the drains
        // below short.
        for (SOCKET socket : {m_commandSocket, m_imageSocket})
            if (socket != INVALID_SOCKET) shutdown(socket, SHUT_RDWR);
    }
    // Both threads end their jobs at their next socket call; only then do the sockets go.
    m_commands.Drain();
    m_images.Drain();
    CloseSockets();
    m_connected = false;
    m_imageAwaited = false;
    // Lowered last, when no job is left that could miss the stop; a later connect would give up at
    // once if it stayed set.
    m_stopping = false;
}
