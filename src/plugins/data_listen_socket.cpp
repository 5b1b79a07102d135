#include "plugins/data_listen_socket.h"

#include "common/byte_buffer.h"
#include "platform/async_socket.h"
#include "platform/message_window.h"
#include "platform/sockets.h"
#include "plugins/plugin_list.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <shared_mutex>
#include <sys/socket.h>
#include <thread>

namespace {

constexpr int kPluginNameBlock = 40;
// A peer names its plug-in as soon as it is connected and sends its image without pause. The waits,
// the time a whole set may take, the image's size and the connections served at once (from one
// address, by class and in all) are bounded, and a sender must keep up a minimum rate, so a
// host that opens connections and stays silent, trickles or sends without end holds a few threads,
// descriptors and megabytes for a few seconds, and leaves room for everyone else.
constexpr int kImageWaitMs = 10000;
constexpr int kSetDeadlineMs = 30000;
constexpr DWORD kMaxImageBytes = 4 * 1024 * 1024;
constexpr int kMaxServedPerAddress = 4;
// What each class and those below it may hold at once: strangers, listed hosts, marked hosts.
constexpr int kMaxServedUpTo[kSourceClasses] = {4, 12, 16};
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
std::mutex g_servedMutex;
int g_servedOfClass[kSourceClasses] = {};
std::map<DWORD, int> g_servedFrom;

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

bool TakeServingSlot(DWORD peer, SourceClass from)
{
    std::lock_guard lock(g_servedMutex);
    int upTo = 0;
    bool room = g_servedFrom[peer] < kMaxServedPerAddress;
    for (int level = 0; level < kSourceClasses; ++level) {
        upTo += g_servedOfClass[level];
        // A class leaves the room of the classes above it, and takes none of theirs.
        if (level >= static_cast<int>(from) && upTo >= kMaxServedUpTo[level]) room = false;
    }
    if (!room) {
        if (g_servedFrom[peer] == 0) g_servedFrom.erase(peer);
        return false;
    }
    ++g_servedOfClass[static_cast<int>(from)];
    ++g_servedFrom[peer];
    return true;
}

void GiveBackServingSlot(DWORD peer, SourceClass from)
{
    std::lock_guard lock(g_servedMutex);
    --g_servedOfClass[static_cast<int>(from)];
    if (--g_servedFrom[peer] == 0) g_servedFrom.erase(peer);
}

bool RunsHere(const std::string& clsidText)
{
    std::shared_lock lock(g_connectionMutex);
    return g_plugins != nullptr && g_plugins->HasPlugin(clsidText.c_str());
}

// The rest of the stream until the peer closes; false when it breaks off, falls below the minimum
// rate, grows too large or is not done by the deadline.
bool ReadImage(CAsyncSocket& connection, SOCKET socket, CByteBuffer& image, Clock::time_point deadline,
               RateFloor& floor)
{
    char piece[1024];
    for (;;) {
        const int wait = WaitMs(deadline, floor);
        if (wait <= 0 || WaitForSocket(socket, false, wait) != 1) return false;
        const int got = connection.Receive(piece, sizeof piece);
        if (got == 0) return true;
        if (got < 0 || image.GetLength() + static_cast<DWORD>(got) > kMaxImageBytes) return false;
        if (image.Append(piece, static_cast<DWORD>(got)) != image.GetLength()) return false;
        floor.Count(got);
    }
}

// Reads the plug-in name block, answers it and, for a plug-in that runs here, takes the image in.
void ServeConnection(SOCKET socket, DWORD peer)
{
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(kSetDeadlineMs);
    RateFloor floor(start);
    CAsyncSocket connection;
    connection.Attach(socket);
    if (SetNonBlocking(socket, false) != 0) return;
    const int nameWait = WaitMs(deadline, floor);
    if (nameWait <= 0 || WaitForSocket(socket, false, nameWait) != 1) return;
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
    if (!ReadImage(connection, socket, image, deadline, floor)) return;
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
    if (!TakeServingSlot(peer, from)) {
        CloseSocket(socket);
        return;
    }
    std::thread([socket, peer, from] {
        ServeConnection(socket, peer);
        GiveBackServingSlot(peer, from);
    }).detach();
}

void ConnectPluginDataChannel(const CPluginList* plugins, HWND receiver)
{
    std::unique_lock lock(g_connectionMutex);
    g_plugins = plugins;
    g_receiver = receiver;
}
