#include "plugins/data_listen_socket.h"

#include "common/byte_buffer.h"
#include "platform/async_socket.h"
#include "platform/message_window.h"
#include "platform/sockets.h"
#include "plugins/plugin_list.h"

#include <arpa/inet.h>
#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <cstring>
#include <netinet/in.h>
#include <shared_mutex>
#include <sys/socket.h>
#include <thread>

namespace {

constexpr int kPluginNameBlock = 40;
// A peer names its plug-in as soon as it is connected and sends its image without pause. The waits,
// the time a whole set may take, the image's size and the connections served at once (from one
// address and in all) are bounded, so a host that opens connections and stays silent, trickles or
// sends without end holds a few threads, descriptors and megabytes for a few seconds, and leaves
// room for everyone else.
constexpr int kNameWaitMs = 5000;
constexpr int kImageWaitMs = 10000;
constexpr int kSetDeadlineMs = 30000;
constexpr DWORD kMaxImageBytes = 4 * 1024 * 1024;
constexpr int kMaxServedAtOnce = 16;
constexpr int kMaxServedPerAddress = 4;
constexpr char kNoPlugin[] = "NODLL";
constexpr char kPluginHere[] = "OKDLL";

// Shared by every listener; a serving thread may outlive the one that started it.
std::mutex g_servedMutex;
int g_served = 0;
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

bool TakeServingSlot(DWORD peer)
{
    std::lock_guard lock(g_servedMutex);
    if (g_served >= kMaxServedAtOnce || g_servedFrom[peer] >= kMaxServedPerAddress) {
        if (g_servedFrom[peer] == 0) g_servedFrom.erase(peer);
        return false;
    }
    ++g_served;
    ++g_servedFrom[peer];
    return true;
}

void GiveBackServingSlot(DWORD peer)
{
    std::lock_guard lock(g_servedMutex);
    --g_served;
    if (--g_servedFrom[peer] == 0) g_servedFrom.erase(peer);
}

bool RunsHere(const std::string& clsidText)
{
    std::shared_lock lock(g_connectionMutex);
    return g_plugins != nullptr && g_plugins->HasPlugin(clsidText.c_str());
}

// The rest of the stream until the peer closes; false when it breaks off, stalls, grows too large
// or is not done by the deadline.
bool ReadImage(CAsyncSocket& connection, SOCKET socket, CByteBuffer& image,
               std::chrono::steady_clock::time_point deadline)
{
    char piece[1024];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        const int wait = static_cast<int>(std::min<std::int64_t>(left.count(), kImageWaitMs));
        if (WaitForSocket(socket, false, wait) != 1) return false;
        const int got = connection.Receive(piece, sizeof piece);
        if (got == 0) return true;
        if (got < 0 || image.GetLength() + static_cast<DWORD>(got) > kMaxImageBytes) return false;
        if (image.Append(piece, static_cast<DWORD>(got)) != image.GetLength()) return false;
    }
}

// Reads the plug-in name block, answers it and, for a plug-in that runs here, takes the image in.
void ServeConnection(SOCKET socket, DWORD peer)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSetDeadlineMs);
    CAsyncSocket connection;
    connection.Attach(socket);
    if (SetNonBlocking(socket, false) != 0 || WaitForSocket(socket, false, kNameWaitMs) != 1) return;
    char name[kPluginNameBlock] = {};
    if (connection.Receive(name, kPluginNameBlock) <= 0) return;
    if (!RunsHere(std::string(name, strnlen(name, sizeof name)))) {
        connection.Send(kNoPlugin, sizeof kNoPlugin);
        return;
    }
    connection.Send(kPluginHere, sizeof kPluginHere);
    CByteBuffer image;
    if (!ReadImage(connection, socket, image, deadline)) return;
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
    if (!TakeServingSlot(peer)) {
        CloseSocket(socket);
        return;
    }
    std::thread([socket, peer] {
        ServeConnection(socket, peer);
        GiveBackServingSlot(peer);
    }).detach();
}

void ConnectPluginDataChannel(const CPluginList* plugins, HWND receiver)
{
    std::unique_lock lock(g_connectionMutex);
    g_plugins = plugins;
    g_receiver = receiver;
}
