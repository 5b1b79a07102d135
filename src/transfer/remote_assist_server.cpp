/*
 * Shares this desktop with one agreed viewer over two connections. Run listens, accepts the
 * command connection and then the image connection, greets the viewer and hands each received
 * block to Dispatch until the link ends. An image request starts a thread that reads its details
 * from the image connection and sends one picture, while the command loop goes on. Stop shuts the
 * sockets down to wake blocked calls; CloseLink joins the image thread, closes the sockets and
 * reports the end once. The socket lock covers storing, shutting down and closing them.
 */
#include "transfer/remote_assist_server.h"

#include "common/packed_dib.h"
#include "net/remote_sessions.h"
#include "platform/message_window.h"
#include "transfer/remote_assist_frames.h"
#include "transfer/screen_image_coding.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int kBacklog = 5;
constexpr int kCommandBlock = 1024;
constexpr int kImageRequestSize = 20;
constexpr int kImagePiece = 1024;
constexpr int kStopCheckMs = 100;

const char* const kWaitingText = "开始远程协助，等待对方连接...\n";
const char* const kWatchingText = "对方已可观看您的桌面。\n";
const char* const kEndedText = "接收数据错误，对方可能已经取消了远程协助或网络问题等。";

// The bits per pixel a colour mode asks for.
int BitsOfColourMode(UINT mode)
{
    switch (mode) {
        case 0: return 1;
        case 2: return 8;
        case 3: return 24;
        // Mode 1 and unknown modes get 4 bits.
        default: return 4;
    }
}

bool SendAll(SOCKET socket, const BYTE* data, int length)
{
    // Type 0 adds no type byte, so the count must equal length; a short send counts as failure.
    return SendFrame(socket, data, length, 0, false) == length;
}

}  // namespace

CRemoteAssistServer::CRemoteAssistServer(UINT port) : m_port(port) {}

CRemoteAssistServer::~CRemoteAssistServer()
{
    // Set first, so that CloseLink posts no message about an object that is going away. CloseLink
    // also joins the image thread, which uses the members.
    m_endReported = true;
    Stop();
    CloseLink();
}

void CRemoteAssistServer::ReportStatus(const char* text) const
{
    // The pointer itself is posted, so the text must outlive the message; the constants above do.
    if (notifyWindow != nullptr)
        PostMessage(notifyWindow, WM_ASSIST_STATUS, reinterpret_cast<WPARAM>(text),
                    static_cast<LPARAM>(supporterAddress));
}

BOOL CRemoteAssistServer::Listen()
{
    // A later call, such as the one in Run after a caller has already listened, binds nothing and
    // just tells whether the listening socket is still there.
    if (m_listened) return m_listenSocket != INVALID_SOCKET;
    m_listened = true;
    const SOCKET listener = OpenSocket(SOCK_STREAM);
    if (listener == INVALID_SOCKET) return FALSE;
    SetIntOption(listener, SOL_SOCKET, SO_REUSEADDR, 1);
    if (BindSocket(listener, 0, htons(static_cast<uint16_t>(m_port))) == SOCKET_ERROR ||
        ListenSocket(listener, kBacklog) == SOCKET_ERROR) {
        CloseSocket(listener);
        return FALSE;
    }
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    // Read back because port 0 lets the system choose one; the greeting names the real port.
    getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &size);
    m_listeningPort = ntohs(bound.sin_port);
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        m_listenSocket = listener;
    }
    // A Stop that ran before the socket was stored could not shut it down. Stop sets its flag
    // before it takes the lock, so either it finds the socket or this check finds the flag. Run
    // does the same after each accept.
    if (m_stopping) Stop();
    ReportStatus(kWaitingText);
    return TRUE;
}

SOCKET CRemoteAssistServer::AcceptSupporter()
{
    // Connections from other addresses do not end the wait; a failed accept does, which is how the
    // shutdown in Stop gets out of here.
    while (!m_stopping) {
        DWORD address = 0;
        const SOCKET connection = AcceptSocket(m_listenSocket, &address, nullptr);
        if (connection == INVALID_SOCKET) return INVALID_SOCKET;
        // Only the viewer the user agreed to gets a channel; anyone else is closed at once.
        if (address == supporterAddress) return connection;
        CloseSocket(connection);
    }
    return INVALID_SOCKET;
}

void CRemoteAssistServer::Greet()
{
    DWORD clients[2] = {0, 0}, ports[2] = {0, 0};
    DWORD serverAddress = 0;
    const SOCKET sockets[2] = {m_commandSocket, m_imageSocket};
    // An address that cannot be read stays 0, and the greeting then shrinks to its first sentence.
    for (int i = 0; i < 2; ++i) {
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        if (getpeername(sockets[i], reinterpret_cast<sockaddr*>(&peer), &size) == 0) {
            clients[i] = peer.sin_addr.s_addr;
            ports[i] = ntohs(peer.sin_port);
        }
    }
    // The address the viewer reached: a host name need not resolve on every machine.
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (getsockname(m_commandSocket, reinterpret_cast<sockaddr*>(&local), &size) == 0) serverAddress = local.sin_addr.s_addr;
    char hostName[257] = {};
    // One byte less than the zeroed buffer, so the name ends in a NUL even when it is cut.
    gethostname(hostName, sizeof hostName - 1);
    const std::string greeting = AssistGreeting(hostName, serverAddress, m_listeningPort, clients, ports);
    SendFrame(m_commandSocket, greeting.data(), static_cast<int>(greeting.size()), kAssistVersion, false);
}

int CRemoteAssistServer::Run()
{
    if (Listen()) {
        // The order of arrival decides the role: the first connection carries commands, the second
        // images.
        const SOCKET command = AcceptSupporter();
        {
            std::lock_guard<std::mutex> lock(m_socketLock);
            m_commandSocket = command;
        }
        if (m_stopping) Stop();
        if (command != INVALID_SOCKET) {
            SendFrame(command, nullptr, 0, kAssistAck, true);
            const SOCKET image = AcceptSupporter();
            // A picture's header and a small body would otherwise wait for the viewer's delayed
            // acknowledgement, some 40 ms a picture.
            if (image != INVALID_SOCKET) SetIntOption(image, IPPROTO_TCP, TCP_NODELAY, 1);
            // This lock ends with the enclosing block, before the Stop below takes the same
            // non-recursive mutex.
            std::lock_guard<std::mutex> lock(m_socketLock);
            m_imageSocket = image;
        }
        if (m_stopping) Stop();
        if (m_commandSocket != INVALID_SOCKET && m_imageSocket != INVALID_SOCKET) {
            ReportStatus(kWatchingText);
            Greet();
        }
    }
    if (m_commandSocket != INVALID_SOCKET && m_imageSocket != INVALID_SOCKET) {
        BYTE block[kCommandBlock + 1];
        for (;;) {
            // Cleared for each command, so that integers a short one leaves out read as 0 and not
            // as those of the command before.
            std::memset(block, 0, sizeof block);
            if (RecvFrame(m_commandSocket, block, kCommandBlock, nullptr, 0) <= 0) break;
            // False means the viewer's exit, for which Dispatch has already closed the link; the
            // error text below is skipped.
            if (!Dispatch(block)) return 0;
        }
    }
    // Also reached when listening or an accept failed, and after kAssistClose, whose closed
    // command socket makes the next receive return -1.
    ReportStatus(kEndedText);
    CloseLink();
    return 0;
}

bool CRemoteAssistServer::Dispatch(const BYTE* block)
{
    const BYTE type = block[0];
    // The type is byte 0, then x is at 1 to 4, y at 5 to 8 and z at 9 to 12.
    const UINT x = GetU32(block + 1), y = GetU32(block + 5), z = GetU32(block + 9);
    switch (type) {
        case kAssistVersion:
            SendFrame(m_commandSocket, "4", 1, kAssistVersion, false);
            return true;
        case kAssistClose:
            // Set before CloseLink, which puts it into the end message.
            m_viewerLeft = true;
            CloseLink();
            return true;
        case kAssistScreenSize: {
            UINT width = 0, height = 0;
            if (!m_inputDesktop) m_inputDesktop = OpenRemoteDesktop();
            if (m_inputDesktop) m_inputDesktop->ScreenSize(&width, &height);
            BYTE size[8];
            PutU32(size, width);
            PutU32(size + 4, height);
            // Eight bare bytes without a type: a width of 1920 starts them with 80 07 00 00.
            // Without a desktop both numbers are 0.
            SendFrame(m_commandSocket, size, 8, 0, false);
            return true;
        }
        case kAssistFrame:
            // The join must come before a new start: a finished thread stays joinable until then,
            // and assigning to a joinable std::thread ends the program. It also keeps two pictures
            // from mixing on the image connection.
            StopImageSender();
            // Asked again for each picture, so sharing that has ended closes the link at the next
            // request.
            if (serving && serving())
                StartImageSender();
            else
                CloseLink();
            return true;
        case kAssistStore:
            storedValue = x;
            return true;
        case kAssistExit:
            m_viewerLeft = true;
            CloseLink();
            return false;
        default:
            if (type >= kAssistMouseMove && type <= kAssistWheel) ApplyInput(type, x, y, z);
            return true;
    }
}

void CRemoteAssistServer::ApplyInput(BYTE type, UINT x, UINT y, UINT z)
{
    // The range that Dispatch lets through has a gap, 40 to 48; those types are dropped here
    // without an acknowledgement.
    const bool known = type <= kAssistRightDouble || type == kAssistKeyDown || type == kAssistKeyUp ||
                       type == kAssistWheel;
    // Both permissions are asked for each command, so withdrawing control takes effect at the next
    // one. A refused command gets no acknowledgement.
    if (!known || !controlGranted || !controlGranted() || !serving || !serving()) return;
    if (!m_inputDesktop) m_inputDesktop = OpenRemoteDesktop();
    if (m_inputDesktop) {
        RemoteDesktop& desktop = *m_inputDesktop;
        const int px = static_cast<int>(x), py = static_cast<int>(y);
        // A nonzero z says that x and y hold a position to move to before the click; with 0 the
        // click lands where the cursor is.
        const bool moveFirst = z != 0;
        auto click = [&](DesktopButton button, bool down) {
            if (moveFirst) desktop.MoveCursor(px, py);
            desktop.PressButton(button, down);
        };
        auto doubleClick = [&](DesktopButton button) {
            if (moveFirst) desktop.MoveCursor(px, py);
            for (int i = 0; i < 2; ++i) {
                desktop.PressButton(button, true);
                desktop.PressButton(button, false);
            }
        };
        switch (type) {
            case kAssistMouseMove: desktop.MoveCursor(px, py); break;
            case kAssistLeftDown: click(DesktopButton::kLeft, true); break;
            case kAssistLeftUp: click(DesktopButton::kLeft, false); break;
            case kAssistRightDown: click(DesktopButton::kRight, true); break;
            case kAssistRightUp: click(DesktopButton::kRight, false); break;
            case kAssistLeftDouble: doubleClick(DesktopButton::kLeft); break;
            case kAssistRightDouble: doubleClick(DesktopButton::kRight); break;
            case kAssistKeyDown: desktop.PressKey(static_cast<BYTE>(x & 0xFF), true); break;
            case kAssistKeyUp: desktop.PressKey(static_cast<BYTE>(x & 0xFF), false); break;
            case kAssistWheel:
                desktop.MoveCursor(px, py);
                // The low 16 bits are a signed amount: 0x0078 turns by 120, 0xFF88 by -120.
                desktop.TurnWheel(static_cast<std::int16_t>(z & 0xFFFF));
                break;
            default: break;
        }
    }
    SendFrame(m_commandSocket, nullptr, 0, kAssistAck, false);
}

void CRemoteAssistServer::StartImageSender()
{
    // Busy from here until the thread has finished its picture; a start in between does nothing.
    if (m_imageBusy.exchange(true)) return;
    m_imageStop = false;
    m_imageSender = std::thread([this] {
        SendOneImage();
        m_imageBusy = false;
    });
}

void CRemoteAssistServer::StopImageSender()
{
    // The thread looks at this flag between waits and between pieces. It is cleared after the
    // join, ready for the next picture.
    m_imageStop = true;
    if (m_imageSender.joinable()) m_imageSender.join();
    m_imageStop = false;
}

bool CRemoteAssistServer::WaitReadable(SOCKET socket)
{
    while (!m_imageStop && !m_stopping) {
        // Waits in steps of kStopCheckMs, so a stop is noticed even when the viewer sends nothing.
        // 0 means try again, a negative result gives up.
        const int ready = WaitForSocket(socket, false, kStopCheckMs);
        if (ready != 0) return ready > 0;
    }
    return false;
}

void CRemoteAssistServer::SendOneImage()
{
    const SOCKET socket = m_imageSocket;
    BYTE request[kImageRequestSize];
    if (!WaitReadable(socket) || RecvFrame(socket, request, sizeof request, nullptr, 0) <= 0) return;
    // Just the first 8 of the 20 request bytes are used.
    const UINT colourMode = GetU32(request), compression = GetU32(request + 4);
    // Separate from m_inputDesktop, because this runs on the image thread while the command thread
    // may be applying input.
    if (!m_screenDesktop) m_screenDesktop = OpenRemoteDesktop();
    if (!m_screenDesktop) return;
    UINT width = 0, height = 0;
    m_screenDesktop->ScreenSize(&width, &height);
    HGLOBAL dib = BitmapToDib(m_screenDesktop->CaptureScreen(), BitsOfColourMode(colourMode));
    HGLOBAL coded = dib != nullptr ? m_imageEncoder.Encode(dib, compression) : nullptr;
    GlobalFree(dib);
    if (coded == nullptr) return;
    const std::size_t size = GlobalSize(coded);
    BYTE header[12];
    PutU32(header, static_cast<UINT>(size));
    PutU32(header + 4, width);
    PutU32(header + 8, height);
    // The type byte and the 12 header bytes make 13; the body follows only when all of them were
    // taken.
    if (SendFrame(socket, header, sizeof header, kAssistFrame, false) == 1 + static_cast<int>(sizeof header)) {
        const BYTE* bytes = GlobalLock(coded);
        // A body of 2500 bytes goes as 1024, 1024 and 452, with the stop flags checked before each
        // piece.
        for (std::size_t at = 0; at < size && !m_imageStop && !m_stopping; at += kImagePiece) {
            const int piece = static_cast<int>(std::min<std::size_t>(kImagePiece, size - at));
            if (!SendAll(socket, bytes + at, piece)) break;
        }
        GlobalUnlock(coded);
    }
    GlobalFree(coded);
}

void CRemoteAssistServer::Stop()
{
    m_stopping = true;
    std::lock_guard<std::mutex> lock(m_socketLock);
    // Shut down but not closed: blocked calls return, while the descriptors stay valid for the
    // threads still using them.
    for (SOCKET socket : {m_listenSocket, m_commandSocket, m_imageSocket})
        if (socket != INVALID_SOCKET) shutdown(socket, SHUT_RDWR);
}

void CRemoteAssistServer::CloseLink()
{
    // Joined before the sockets are closed, so the thread cannot write to a descriptor number that
    // has been given out again.
    StopImageSender();
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        for (SOCKET* socket : {&m_commandSocket, &m_imageSocket, &m_listenSocket}) {
            // Closed sockets are marked invalid and skipped, so CloseLink may run more than once.
            if (*socket == INVALID_SOCKET) continue;
            CloseSocket(*socket);
            *socket = INVALID_SOCKET;
        }
    }
    if (!m_endReported) {
        m_endReported = true;
        if (notifyWindow != nullptr)
            PostMessage(notifyWindow, WM_ASSIST_LINK_ENDED, m_viewerLeft ? kAssistViewerLeft : 0,
                        static_cast<LPARAM>(supporterAddress));
    }
}
