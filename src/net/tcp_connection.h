#pragma once
// One TCP connection of a file or folder transfer: accepted by the listener or opened to a peer; kept
// in the engine's connection list.
#include "net/node_list.h"
#include "platform/sockets.h"
#include "platform/win_types.h"

struct TcpConnection : ListNode {
    SOCKET socket = INVALID_SOCKET;
    DWORD address = 0;  // the peer's IPv4 address, network order
    DWORD port = 0;     // the peer's port, network order in the low 16 bits
    BOOL incoming = FALSE;
    BOOL connected = FALSE;
    DWORD openedTick = 0;
    DWORD lastActivityTick = 0;
};
