#pragma once
// The helped user's side of one remote-assistance link: it listens on TCP 2426, takes the command and
// then the image connection, both only from the viewer the user agreed to (others are closed at once),
// greets the viewer, answers each image request with the whole desktop in the coding asked for, and
// applies the viewer's input only while the user's grant of control stands. It reports to a window:
// WM_ASSIST_STATUS with a status line, WM_ASSIST_LINK_ENDED once the link is over (saying whether the
// viewer left or the link broke).
#include "platform/remote_desktop.h"
#include "platform/sockets.h"
#include "platform/win_types.h"
#include "transfer/screen_image_encoder.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CRemoteAssistServer {
public:
    explicit CRemoteAssistServer(UINT port);
    // Ends the link (without reporting it again) and waits for a running image sender.
    ~CRemoteAssistServer();
    CRemoteAssistServer(const CRemoteAssistServer&) = delete;
    CRemoteAssistServer& operator=(const CRemoteAssistServer&) = delete;

    // Binds and listens, reporting the wait; FALSE when that fails. Run does it when not yet done.
    BOOL Listen();
    // The port listened on (the one asked for, or the one the system chose for 0).
    UINT ListeningPort() const { return m_listeningPort; }
    // The accept phase, then the command loop until the link ends; returns 0.
    int Run();
    // From any thread: the link ends at its next socket call.
    void Stop();

    HWND notifyWindow = nullptr;
    DWORD supporterAddress = 0;  // network order: the only address whose connections are taken
    // The rights the user's answers give, read on the link's threads: images only while serving,
    // input only while control is granted as well.
    std::function<bool()> serving;
    std::function<bool()> controlGranted;
    UINT storedValue = 4;

private:
    SOCKET AcceptSupporter();
    void Greet();
    // TRUE when the link goes on after the block.
    bool Dispatch(const BYTE* block);
    void ApplyInput(BYTE type, UINT x, UINT y, UINT z);
    void StartImageSender();
    void StopImageSender();
    void SendOneImage();
    bool WaitReadable(SOCKET socket);
    void CloseLink();
    void ReportStatus(const char* text) const;

    UINT m_port;
    UINT m_listeningPort = 0;
    std::mutex m_socketLock;  // Stop's shutdowns against CloseLink's closes
    SOCKET m_listenSocket = INVALID_SOCKET;
    SOCKET m_commandSocket = INVALID_SOCKET;
    SOCKET m_imageSocket = INVALID_SOCKET;
    std::atomic<bool> m_stopping{false};
    bool m_listened = false;
    bool m_endReported = false;
    bool m_viewerLeft = false;  // the viewer's own close or exit command ended the link

    // One image sender at a time; the next one starts only after the last has ended.
    std::thread m_imageSender;
    std::atomic<bool> m_imageStop{false};
    std::atomic<bool> m_imageBusy{false};
    std::unique_ptr<RemoteDesktop> m_inputDesktop;   // the command loop's
    std::unique_ptr<RemoteDesktop> m_screenDesktop;  // the image senders', one after the other
    CScreenImageEncoder m_imageEncoder;               // theirs too
};
