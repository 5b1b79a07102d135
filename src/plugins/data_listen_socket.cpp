#include "plugins/data_listen_socket.h"

#include "net/msg_engine.h"
#include "platform/async_socket.h"
#include "platform/sockets.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

constexpr int kPluginNameBlock = 40;
// A peer names its plug-in as soon as it is connected. The wait and the number of connections served
// at once are bounded, so a host that opens connections and stays silent holds a few threads and
// descriptors for a few seconds, never the program's limits.
constexpr int kNameWaitMs = 5000;
constexpr int kMaxServedAtOnce = 16;
constexpr char kNoPlugin[] = "NODLL";

// Shared by every listener; a serving thread may outlive the one that started it.
std::atomic<int> g_served{0};

// Reads the plug-in name block and answers it. No plug-in runs in this program yet, so every name
// is answered "NODLL" and the connection ends.
void ServeConnection(SOCKET socket)
{
    CAsyncSocket connection;
    connection.Attach(socket);
    if (SetNonBlocking(socket, false) != 0 || WaitForSocket(socket, false, kNameWaitMs) != 1) return;
    char name[kPluginNameBlock] = {};
    if (connection.Receive(name, kPluginNameBlock) <= 0) return;
    connection.Send(kNoPlugin, sizeof kNoPlugin);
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
