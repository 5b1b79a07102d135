#include "plugins/data_listen_socket.h"

#include "net/msg_engine.h"
#include "platform/async_socket.h"
#include "platform/sockets.h"

#include <cstring>
#include <thread>

namespace {

constexpr int kPluginNameBlock = 40;
constexpr int kNameWaitMs = 30000;  // a peer that names no plug-in does not keep the thread for good
constexpr char kNoPlugin[] = "NODLL";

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
    std::thread(ServeConnection, socket).detach();
}

void RegisterPluginDataChannel(CMsgEngine& engine)
{
    static CDataListenSocket channel;
    engine.m_handlers.plugins = &channel;
}
