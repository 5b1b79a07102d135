#include "plugins/data_listen_socket.h"

#include "common/byte_buffer.h"
#include "net/msg_engine.h"
#include "platform/async_socket.h"
#include "platform/message_window.h"
#include "platform/sockets.h"
#include "plugins/plugin_list.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <netinet/in.h>
#include <shared_mutex>
#include <sys/socket.h>
#include <thread>

namespace {

constexpr int kPluginNameBlock = 40;
// A peer names its plug-in as soon as it is connected and sends its image without pause. The waits,
// the image's size and the number of connections served at once are bounded, so a host that opens
// connections and stays silent, or sends without end, holds a few threads, descriptors and megabytes
// for a few seconds, never the program's limits.
constexpr int kNameWaitMs = 5000;
constexpr int kImageWaitMs = 10000;
constexpr DWORD kMaxImageBytes = 4 * 1024 * 1024;
constexpr int kMaxServedAtOnce = 16;
constexpr char kNoPlugin[] = "NODLL";
constexpr char kPluginHere[] = "OKDLL";

// Shared by every listener; a serving thread may outlive the one that started it.
std::atomic<int> g_served{0};

// The connected list and window; the list is read under the lock, so it can be disconnected safely
// while connections are being served.
std::shared_mutex g_connectionMutex;
const CPluginList* g_plugins = nullptr;
HWND g_receiver = nullptr;

bool RunsHere(const std::string& clsidText)
{
    std::shared_lock lock(g_connectionMutex);
    return g_plugins != nullptr && g_plugins->HasPlugin(clsidText.c_str());
}

// The rest of the stream until the peer closes; false when it breaks off, stalls or grows too large.
bool ReadImage(CAsyncSocket& connection, SOCKET socket, CByteBuffer& image)
{
    char piece[1024];
    for (;;) {
        if (WaitForSocket(socket, false, kImageWaitMs) != 1) return false;
        const int got = connection.Receive(piece, sizeof piece);
        if (got == 0) return true;
        if (got < 0 || image.GetLength() + static_cast<DWORD>(got) > kMaxImageBytes) return false;
        if (image.Append(piece, static_cast<DWORD>(got)) != image.GetLength()) return false;
    }
}

DWORD PeerAddress(SOCKET socket)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.ss_family != AF_INET)
        return 0;
    return reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr;
}

// Reads the plug-in name block, answers it and, for a plug-in that runs here, takes the image in.
void ServeConnection(SOCKET socket)
{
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
    const DWORD peer = PeerAddress(socket);
    if (!ReadImage(connection, socket, image)) return;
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
    if (g_served.fetch_add(1) >= kMaxServedAtOnce) {
        --g_served;
        CloseSocket(socket);
        return;
    }
    std::thread([socket] {
        ServeConnection(socket);
        --g_served;
    }).detach();
}

void RegisterPluginDataChannel(CMsgEngine& engine)
{
    static CDataListenSocket channel;
    engine.m_handlers.plugins = &channel;
}

void ConnectPluginDataChannel(const CPluginList* plugins, HWND receiver)
{
    std::unique_lock lock(g_connectionMutex);
    g_plugins = plugins;
    g_receiver = receiver;
}
