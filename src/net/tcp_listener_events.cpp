// Connections to the messenger port's TCP listener while nothing is served over them. Each one is
// accepted and closed at once: a connection left waiting keeps the listener readable, and its event
// would come back for ever while the port refuses everyone else.
#include "net/engine_handlers.h"
#include "platform/async_select.h"
#include "platform/sockets.h"

void TransferHandler::OnTcpEvent(WPARAM socket, LPARAM event)
{
    if (WSAGETSELECTEVENT(event) != FD_ACCEPT) return;
    const SOCKET connection = AcceptSocket(static_cast<SOCKET>(socket), nullptr, nullptr);
    if (connection != INVALID_SOCKET) CloseSocket(connection);
}
