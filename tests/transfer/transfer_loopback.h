#pragma once
// Aids of the transfer tests: a connected pair of TCP sockets on loopback, for a sender and a receiver
// inside one test, and the record of an offered item.
#include "platform/sockets.h"
#include "transfer/attached_file_list.h"

#include <arpa/inet.h>
#include <cstdint>
#include <string>
#include <sys/socket.h>

struct LoopbackPair {
    SOCKET sender = INVALID_SOCKET;
    SOCKET receiver = INVALID_SOCKET;

    LoopbackPair()
    {
        const SOCKET listener = OpenSocket(SOCK_STREAM);
        BindSocket(listener, htonl(INADDR_LOOPBACK), 0);
        ListenSocket(listener, 1);
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
        receiver = OpenSocket(SOCK_STREAM);
        ConnectSocket(receiver, htonl(INADDR_LOOPBACK), bound.sin_port);
        sender = AcceptSocket(listener, nullptr, nullptr);
        CloseSocket(listener);
    }
    ~LoopbackPair()
    {
        if (sender != INVALID_SOCKET) CloseSocket(sender);
        if (receiver != INVALID_SOCKET) CloseSocket(receiver);
    }
    LoopbackPair(const LoopbackPair&) = delete;
    LoopbackPair& operator=(const LoopbackPair&) = delete;
};

inline SharedFileRecord OfferedItem(const std::string& name, std::uint64_t size, DWORD mtime,
                                    DWORD attributes)
{
    SharedFileRecord item;
    item.path = name;
    item.size = size;
    item.mtime = mtime;
    item.attributes = attributes;
    return item;
}
