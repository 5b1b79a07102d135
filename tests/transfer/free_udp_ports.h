#pragma once
// Two UDP ports free on loopback now: the voice cases run as processes side by side, so fixed ports clash.
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <utility>

inline std::pair<DWORD, DWORD> FreePortPair()
{
    DWORD ports[2] = {0, 0};
    SOCKET sockets[2];
    for (int i = 0; i < 2; ++i) {
        sockets[i] = OpenSocket(SOCK_DGRAM);
        BindSocket(sockets[i], inet_addr("127.0.0.1"), 0);
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        getsockname(sockets[i], reinterpret_cast<sockaddr*>(&bound), &length);
        ports[i] = ntohs(bound.sin_port);
    }
    for (SOCKET socket : sockets) CloseSocket(socket);
    return {ports[0], ports[1]};
}
