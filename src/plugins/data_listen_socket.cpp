#include "plugins/data_listen_socket.h"

#include "common/byte_buffer.h"
#include "net/held_connections.h"
#include "platform/async_socket.h"
#include "platform/message_window.h"
#include "platform/sockets.h"
#include "plugins/plugin_list.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <shared_mutex>
#include <sys/socket.h>
#include <thread>

namespace {

constexpr int kPluginNameBlock = 40;
// A peer names its plug-in as soon as it is connected and sends its image without pause. The waits,
// the time a whole set may take, the image's size and the connections served at once (charged by
// class in the ledger) are bounded, and a sender must keep up a minimum rate, so a host that opens
// connections and stays silent, trickles or sends without end holds a few threads, descriptors and
// megabytes for a few seconds, and leaves room for everyone else.
constexpr int kImageWaitMs = 10000;
constexpr int kSetDeadlineMs = 30000;
constexpr DWORD kMaxImageBytes = 4 * 1024 * 1024;
// 4 from one address, 4 for all strangers, 12 for all unmarked hosts, 16 in all; a crowd of equals
// gives up its connection held longest.
constexpr SourceBounds kServedBounds{
    .perAddress = 4, .strangers = 4, .inAll = 16, .forMarked = 4, .oldestGivesWay = true};
constexpr char kNoPlugin[] = "NODLL";
constexpr char kPluginHere[] = "OKDLL";

using Clock = std::chrono::steady_clock;

// The minimum rate: after a short grace a sender has until grace + bytes / rate to have sent its
// bytes (the name block among them). Far below any LAN; a trickle goes within seconds.
class RateFloor {
public:
    static constexpr int kGraceMs = 2000;
    static constexpr std::int64_t kMinBytesPerSecond = 4096;

    explicit RateFloor(Clock::time_point start) : m_start(start) {}
    void Count(int bytes) { m_bytes += bytes; }
    Clock::time_point Due() const
    {
        return m_start + std::chrono::milliseconds(kGraceMs + m_bytes * 1000 / kMinBytesPerSecond);
    }

private:
    Clock::time_point m_start;
    std::int64_t m_bytes = 0;
};

// Milliseconds to wait for the next bytes: until the sooner of the set's deadline and the rate's,
// at most a stall's; 0 when either has passed.
int WaitMs(Clock::time_point deadline, const RateFloor& floor)
{
    const auto until = std::min(deadline, floor.Due());
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, kImageWaitMs));
}

// Shared by every listener; a serving thread may outlive the one that started it.
HeldConnections& Served()
{
    static HeldConnections served(kServedBounds);
    return served;
}

// The connected list and window; the list is read under the lock, so it can be disconnected safely
// while connections are being served.
std::shared_mutex g_connectionMutex;
const CPluginList* g_plugins = nullptr;
HWND g_receiver = nullptr;

DWORD PeerAddress(SOCKET socket)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.ss_family != AF_INET)
        return 0;
    return reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr;
}

bool RunsHere(const std::string& clsidText)
{
    std::shared_lock lock(g_connectionMutex);
    return g_plugins != nullptr && g_plugins->HasPlugin(clsidText.c_str());
}

// A served connection that may be told to make way: its socket is shut down at once, which wakes
// its thread, unless the thread is already closing it (the descriptor may then be another's).
class CutOff {
public:
    explicit CutOff(SOCKET socket) : m_socket(socket) {}
    void Cut()
    {
        const std::lock_guard lock(m_mutex);
        m_cut = true;
        if (!m_closing) ::shutdown(m_socket, SHUT_RDWR);
    }
    void Closing()
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    bool WasCut()
    {
        const std::lock_guard lock(m_mutex);
        return m_cut;
    }

private:
    std::mutex m_mutex;
    SOCKET m_socket;
    bool m_cut = false;
    bool m_closing = false;
};

// Marks the connection closing before the socket declared ahead of it is closed.
struct ClosingMark {
    CutOff& cutOff;
    ~ClosingMark() { cutOff.Closing(); }
};

// Whether the next bytes came within what WaitMs allows.
bool NextBytesCame(SOCKET socket, Clock::time_point deadline, const RateFloor& floor)
{
    const int wait = WaitMs(deadline, floor);
    return wait > 0 && WaitForSocket(socket, false, wait) == 1;
}

// The rest of the stream until the peer closes; false when it breaks off, falls below the minimum
// rate, grows too large or is not done by the deadline.
bool ReadImage(CAsyncSocket& connection, SOCKET socket, CByteBuffer& image, Clock::time_point deadline,
               RateFloor& floor)
{
    char piece[1024];
    for (;;) {
        if (!NextBytesCame(socket, deadline, floor)) return false;
        const int got = connection.Receive(piece, sizeof piece);
        if (got == 0) return true;
        if (got < 0 || image.GetLength() + static_cast<DWORD>(got) > kMaxImageBytes) return false;
        if (image.Append(piece, static_cast<DWORD>(got)) != image.GetLength()) return false;
        floor.Count(got);
    }
}

// Reads the plug-in name block, answers it and, for a plug-in that runs here, takes the image in.
void ServeConnection(SOCKET socket, DWORD peer, CutOff& cutOff)
{
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(kSetDeadlineMs);
    RateFloor floor(start);
    CAsyncSocket connection;
    connection.Attach(socket);
    const ClosingMark closing{cutOff};
    if (SetNonBlocking(socket, false) != 0) return;
    if (!NextBytesCame(socket, deadline, floor)) return;
    char name[kPluginNameBlock] = {};
    const int named = connection.Receive(name, kPluginNameBlock);
    if (named <= 0) return;
    floor.Count(named);
    if (!RunsHere(std::string(name, strnlen(name, sizeof name)))) {
        connection.Send(kNoPlugin, sizeof kNoPlugin);
        return;
    }
    connection.Send(kPluginHere, sizeof kPluginHere);
    CByteBuffer image;
    // A connection cut off ends as if its peer had closed it: its image is not whole.
    if (!ReadImage(connection, socket, image, deadline, floor) || cutOff.WasCut()) return;
    cutOff.Closing();
    connection.Close();
    HWND receiver;
    {
        std::shared_lock lock(g_connectionMutex);
        receiver = g_receiver;
    }
    SendMessage(receiver, WM_PLUGIN_DATA, reinterpret_cast<WPARAM>(&image), static_cast<LPARAM>(peer));
}

}  // namespace

void CDataListenSocket::ServeDataConnection(SOCKET socket)
{
    const DWORD peer = PeerAddress(socket);
    const SourceClass from = m_classify ? m_classify(peer) : SourceClass::kStranger;
    auto cutOff = std::make_shared<CutOff>(socket);
    auto held = std::make_unique<HeldConnection>(Served(), peer, from, [cutOff] { cutOff->Cut(); });
    Served().TakeDrops();  // a sender refused or cut off is told so by its closed connection
    if (!held->Held()) {
        CloseSocket(socket);
        return;
    }
    std::thread([socket, peer, cutOff, held = std::move(held)] { ServeConnection(socket, peer, *cutOff); }).detach();
}

void ConnectPluginDataChannel(const CPluginList* plugins, HWND receiver)
{
    std::unique_lock lock(g_connectionMutex);
    g_plugins = plugins;
    g_receiver = receiver;
}
