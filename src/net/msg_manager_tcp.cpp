// The TCP connections of file and folder transfers.
#include "common/settings.h"
#include "net/msg_manager.h"
#include "platform/async_select.h"
#include "platform/clock.h"
#include "platform/last_error.h"

#include <sys/socket.h>

namespace {

// The configured TCP buffer size, halved after each refusal; nothing when it is not above 0, nor when
// the system's own tuning reaches it: a size set turns that tuning off, and one below its ceiling would
// only cap a fast link.
void SetConnectionBuffer(SOCKET socket, int name, const CSettings* settings)
{
    if (settings == nullptr || settings->TCPBUFMAX_STR <= TunedBufferCeiling(name)) return;
    for (int size = settings->TCPBUFMAX_STR; size > 0; size /= 2) {
        if (SetBufferSize(socket, name, size) == 0) return;
    }
}

void StampTicks(TcpConnection* connection)
{
    connection->openedTick = GetTickCount();
    connection->lastActivityTick = connection->openedTick;
}

}  // namespace

BOOL CMsgManager::AcceptConnection(HWND window, TcpConnection* connection)
{
    const SOCKET socket = AcceptSocket(m_tcpSocket, &connection->address, &connection->port);
    if (socket == INVALID_SOCKET) return FALSE;
    connection->socket = socket;
    connection->incoming = TRUE;
    connection->connected = TRUE;
    SetConnectionBuffer(socket, SO_SNDBUF, m_settings);
    if (!SelectConnectionEvents(window, connection)) {
        CloseSocket(socket);
        connection->socket = INVALID_SOCKET;
        return FALSE;
    }
    StampTicks(connection);
    return TRUE;
}

BOOL CMsgManager::Connect(HWND window, TcpConnection* connection)
{
    const SOCKET socket = OpenSocket(SOCK_STREAM);
    if (socket == INVALID_SOCKET) return FALSE;
    connection->socket = socket;
    connection->incoming = FALSE;
    connection->connected = FALSE;
    bool opened = SetNonBlocking(socket, true) == 0;
    if (opened) {
        SetConnectionBuffer(socket, SO_RCVBUF, m_settings);
        opened = SelectConnectionEvents(window, connection) != FALSE;
    }
    if (opened) {
        if (ConnectSocket(socket, connection->address, connection->port) == 0) {
            connection->connected = TRUE;
        } else {
            opened = WSAGetLastError() == WSAEWOULDBLOCK;  // completed later by FD_CONNECT
        }
    }
    if (!opened) {
        CloseSocket(socket);
        connection->socket = INVALID_SOCKET;
        return FALSE;
    }
    StampTicks(connection);
    return TRUE;
}

BOOL SelectConnectionEvents(HWND window, TcpConnection* connection)
{
    const long events = connection->incoming ? FD_READ | FD_CLOSE : FD_CONNECT | FD_CLOSE;
    return WSAAsyncSelect(connection->socket, window, WM_TCP_SOCKET_EVENT, events) == 0 ? TRUE : FALSE;
}

BOOL MakeConnectionBlocking(HWND window, TcpConnection* connection)
{
    WSAAsyncSelect(connection->socket, window, 0, 0);
    SetNonBlocking(connection->socket, false);
    return TRUE;
}
