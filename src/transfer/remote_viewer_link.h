#pragma once
// The helper's side of one remote-assistance link: two connections to the assisted user's port 2426
// (commands, then images), the images pulled one at a time, and input sent as commands, each waiting
// for its one-byte acknowledgement. The network waits happen on two worker threads of the link (one
// for the command channel, one for the image channel), so that the window never blocks; their results
// reach the window through the callbacks, called on those threads. Everything the server sends is
// bounded before it is believed: the image announced may not exceed kMaxImageBytes.
#include "platform/global_memory.h"
#include "platform/sockets.h"
#include "platform/win_types.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// One thread that runs queued jobs in order; Drain waits until the queue is empty and no job runs.
class LinkJobThread {
public:
    LinkJobThread();
    ~LinkJobThread();
    LinkJobThread(const LinkJobThread&) = delete;
    LinkJobThread& operator=(const LinkJobThread&) = delete;
    void Post(std::function<void()> job);
    void Drain();
    bool Idle() const;
    std::size_t Backlog() const;

private:
    void Run();
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;
    bool m_ending = false;
    std::thread m_thread;
};

class CRemoteViewerLink {
public:
    static constexpr int kConnectAttempts = 5;
    static constexpr int kConnectPauseMs = 2000;
    static constexpr int kConnectWaitMs = 3000;
    static constexpr int kAckWaitMs = 500;
    static constexpr int kImageWaitMs = 10000;
    static constexpr std::size_t kMaxImageBytes = 64u << 20;
    static constexpr std::size_t kMoveBacklog = 8;

    CRemoteViewerLink() = default;
    // Drops the link and waits for both threads.
    ~CRemoteViewerLink();
    CRemoteViewerLink(const CRemoteViewerLink&) = delete;
    CRemoteViewerLink& operator=(const CRemoteViewerLink&) = delete;

    // From a worker thread: the connect's result (TRUE connected, FALSE failed); an image block that
    // arrived whole (the receiver owns it) with the compression it was asked in and the screen's size.
    std::function<void(BOOL connected)> onConnected;
    std::function<void(HGLOBAL block, UINT compression, UINT width, UINT height)> onImage;
    // From a worker thread: an image that did not come whole (the next may be asked for).
    std::function<void()> onImageMissed;

    // Connects both channels (address network order), up to kConnectAttempts times.
    void Connect(DWORD address, UINT port);
    // Asks for one image: command 17, then the request on the image channel. FALSE while one is asked.
    BOOL RequestImage(UINT colourMode, UINT compression);
    // Sends an input command with its arguments (count of u32 arguments: 2 or 3).
    void SendInput(BYTE type, UINT first, UINT second, UINT third, int argumentCount);
    // Leaving a working link: the exit command, then the sockets go. Dropping: the close command.
    void Leave();
    void Drop();

    BOOL IsConnected() const { return m_connected; }
    // TRUE while a connect is under way (or an input command is sent).
    BOOL CommandsBusy() const { return m_commands.Idle() ? FALSE : TRUE; }
    BOOL ImageAwaited() const { return m_imageAwaited; }
    std::string Greeting() const;

private:
    void ConnectNow(DWORD address, UINT port);
    bool ConnectOne(SOCKET socket, DWORD address, UINT port);
    void ReceiveImage(UINT colourMode, UINT compression);
    bool SendCommand(BYTE type, const BYTE* payload, int length);
    // The end of the link from the window's thread: the close or exit command, then the sockets go.
    void Close(BYTE lastCommand);
    void CloseSockets();
    // Receives exactly length bytes, waiting at most waitMs between pieces; FALSE on an error, the
    // close of the link or a stop.
    bool ReceiveExactly(SOCKET socket, BYTE* data, std::size_t length, int waitMs);

    std::mutex m_socketLock;  // the sockets against their closing
    SOCKET m_commandSocket = INVALID_SOCKET;
    SOCKET m_imageSocket = INVALID_SOCKET;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_imageAwaited{false};
    std::atomic<unsigned> m_inputRound{0};  // input queued before an unanswered command is not sent
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_greetingLock;
    std::string m_greeting;
    LinkJobThread m_commands;
    LinkJobThread m_images;
};
