#pragma once
// Aids of the tests of offers: destination hosts and the connections they open.
#include "net/buddy_record.h"
#include "net/tcp_connection.h"

#include <arpa/inet.h>
#include <cstring>

inline BuddyRecord Peer(const char* user, const char* host, const char* address, WORD port = 2425)
{
    BuddyRecord peer;
    std::strcpy(peer.userName, user);
    std::strcpy(peer.hostName, host);
    peer.address = inet_addr(address);
    peer.port = htons(port);
    std::strcpy(peer.displayName, user);
    return peer;
}

inline TcpConnection From(const BuddyRecord& peer)
{
    TcpConnection connection;
    connection.address = peer.address;
    connection.port = peer.port;
    return connection;
}
