#pragma once
// IPv4 UDP and TCP sockets as descriptors, with the Winsock names the engine is written in.
// Addresses and ports are "network order" values: the bytes as they lie in a sockaddr_in, the port in
// the low 16 bits of a DWORD. Failing calls return SOCKET_ERROR (or INVALID_SOCKET) and leave the
// reason in errno, which WSAGetLastError (last_error.h) reads.
#include "platform/win_types.h"

#include <cerrno>
#include <netinet/in.h>

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

constexpr int WSAEWOULDBLOCK = EWOULDBLOCK;  // also a connect still under way
constexpr int WSAEADDRNOTAVAIL = EADDRNOTAVAIL;
constexpr int WSAENETDOWN = ENETDOWN;
constexpr int WSAEMSGSIZE = EMSGSIZE;

// A new IPv4 socket of that type (SOCK_DGRAM or SOCK_STREAM), blocking, closed on exec.
SOCKET OpenSocket(int type);
// Cancels any asynchronous selection of the socket (async_select.h), then closes it.
void CloseSocket(SOCKET socket);

int BindSocket(SOCKET socket, DWORD address, DWORD port);
// Binds a datagram socket to the port on any address, tied to the interface that holds the address:
// bound to the unicast address itself it would never receive the broadcasts and multicast that
// arrive there. Address 0 binds to every interface. Fails with WSAEADDRNOTAVAIL when no interface
// holds the address.
int BindDatagramSocketToInterfaceOf(SOCKET socket, DWORD address, DWORD port);
int ListenSocket(SOCKET socket, int backlog);
// Accepts a pending connection; the peer's address and port go to the pointers that are not null. At
// the descriptor limit (EMFILE, ENFILE) the connection is taken off the queue and closed instead, so
// that the listener does not report it again at once; the call then fails with that error.
SOCKET AcceptSocket(SOCKET socket, DWORD* address, DWORD* port);
// 0 when connected at once; a non-blocking connect under way fails with WSAEWOULDBLOCK.
int ConnectSocket(SOCKET socket, DWORD address, DWORD port);

int SetNonBlocking(SOCKET socket, bool nonBlocking);
// The longest a blocking read of the socket waits (SO_RCVTIMEO); 0 for no limit.
int SetReceiveTimeout(SOCKET socket, int milliseconds);
int SetIntOption(SOCKET socket, int level, int name, int value);
// The value the system holds for an int option, or -1.
int GetIntOption(SOCKET socket, int level, int name);
// Sets SO_SNDBUF or SO_RCVBUF. The system caps the size at its configured maximum, which a privileged
// process passes; a capped size is still a success.
int SetBufferSize(SOCKET socket, int name, int bytes);

// The most the system's own tuning grows a TCP connection's SO_SNDBUF or SO_RCVBUF to while no size is
// set on it (the last figure of net.ipv4.tcp_wmem or tcp_rmem); 0 when it cannot be read.
int TunedBufferCeiling(int name);

// Multicast on the interface with that address (INADDR_ANY: the one the routing table picks).
int SetMulticastInterface(SOCKET socket, DWORD interfaceAddress);
int JoinMulticastGroup(SOCKET socket, DWORD group, DWORD interfaceAddress);
int LeaveMulticastGroup(SOCKET socket, DWORD group, DWORD interfaceAddress);

// Waits until the socket can be read (or written); 1 when it can, 0 after timeoutMs, -1 on an error.
int WaitForSocket(SOCKET socket, bool forWrite, int timeoutMs);

// The bytes the socket holds that the system has not sent yet (counted as the send buffer counts
// them), or -1.
int UnsentBytes(SOCKET socket);

int SendDatagramTo(SOCKET socket, const void* data, int length, DWORD address, DWORD port);
// Sends from that local source address (0: the one the system picks).
int SendDatagramFrom(SOCKET socket, DWORD source, const void* data, int length, DWORD address, DWORD port);
// Receives one datagram of at most size bytes with its source. A longer datagram is consumed and
// fails with WSAEMSGSIZE.
int ReceiveDatagramFrom(SOCKET socket, void* data, int size, sockaddr_in* from);
