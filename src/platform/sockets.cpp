#include "platform/sockets.h"

#include "platform/async_select.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in MakeAddress(DWORD address, DWORD port)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = static_cast<in_port_t>(port & 0xFFFF);
    return target;
}

ip_mreq MakeMembership(DWORD group, DWORD interfaceAddress)
{
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = group;
    membership.imr_interface.s_addr = interfaceAddress;
    return membership;
}

}  // namespace

SOCKET OpenSocket(int type)
{
    return ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
}

void CloseSocket(SOCKET socket)
{
    if (socket < 0) return;
    SelectSocketEvents(socket, 0, {});
    ::close(socket);
}

int BindSocket(SOCKET socket, DWORD address, DWORD port)
{
    const sockaddr_in local = MakeAddress(address, port);
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local);
}

int ListenSocket(SOCKET socket, int backlog)
{
    return ::listen(socket, backlog);
}

SOCKET AcceptSocket(SOCKET socket, DWORD* address, DWORD* port)
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    SOCKET accepted;
    do {
        accepted = ::accept4(socket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    } while (accepted < 0 && errno == EINTR);
    if (accepted < 0) return INVALID_SOCKET;
    if (address != nullptr) *address = peer.sin_addr.s_addr;
    if (port != nullptr) *port = peer.sin_port;
    return accepted;
}

int ConnectSocket(SOCKET socket, DWORD address, DWORD port)
{
    const sockaddr_in peer = MakeAddress(address, port);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return 0;
    if (errno == EINPROGRESS) errno = WSAEWOULDBLOCK;
    return SOCKET_ERROR;
}

int SetNonBlocking(SOCKET socket, bool nonBlocking)
{
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0) return SOCKET_ERROR;
    return ::fcntl(socket, F_SETFL, nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) < 0 ? SOCKET_ERROR
                                                                                                : 0;
}

int SetIntOption(SOCKET socket, int level, int name, int value)
{
    return ::setsockopt(socket, level, name, &value, sizeof value);
}

int GetIntOption(SOCKET socket, int level, int name)
{
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(socket, level, name, &value, &length) != 0) return -1;
    if (length == 1) return static_cast<unsigned char>(value);  // IP_MULTICAST_TTL may answer one byte
    return value;
}

int SetBufferSize(SOCKET socket, int name, int bytes)
{
    if (SetIntOption(socket, SOL_SOCKET, name, bytes) != 0) return SOCKET_ERROR;
    // The system doubles the value it keeps for its own bookkeeping; less than that is its cap, which
    // a privileged process may pass. Otherwise the capped size stays: it is the most there is.
    if (GetIntOption(socket, SOL_SOCKET, name) < 2 * bytes)
        SetIntOption(socket, SOL_SOCKET, name == SO_RCVBUF ? SO_RCVBUFFORCE : SO_SNDBUFFORCE, bytes);
    return 0;
}

int SetMulticastInterface(SOCKET socket, DWORD interfaceAddress)
{
    in_addr local{};
    local.s_addr = interfaceAddress;
    return ::setsockopt(socket, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local);
}

int JoinMulticastGroup(SOCKET socket, DWORD group, DWORD interfaceAddress)
{
    const ip_mreq membership = MakeMembership(group, interfaceAddress);
    return ::setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
}

int LeaveMulticastGroup(SOCKET socket, DWORD group, DWORD interfaceAddress)
{
    const ip_mreq membership = MakeMembership(group, interfaceAddress);
    return ::setsockopt(socket, IPPROTO_IP, IP_DROP_MEMBERSHIP, &membership, sizeof membership);
}

int WaitForSocket(SOCKET socket, bool forWrite, int timeoutMs)
{
    pollfd entry{socket, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready < 0 ? -1 : ready;
}

int SendDatagramTo(SOCKET socket, const void* data, int length, DWORD address, DWORD port)
{
    if (length < 0) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    const sockaddr_in target = MakeAddress(address, port);
    ssize_t sent;
    do {
        sent = ::sendto(socket, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&target), sizeof target);
    } while (sent < 0 && errno == EINTR);
    return sent < 0 ? SOCKET_ERROR : static_cast<int>(sent);
}

int ReceiveDatagramFrom(SOCKET socket, void* data, int size, sockaddr_in* from)
{
    if (size < 0) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    sockaddr_in source{};
    socklen_t length = sizeof source;
    ssize_t received;
    do {
        // MSG_TRUNC reports the datagram's real length, so a longer one is told from one that fits.
        received = ::recvfrom(socket, data, static_cast<size_t>(size), MSG_TRUNC,
                              reinterpret_cast<sockaddr*>(&source), &length);
    } while (received < 0 && errno == EINTR);
    if (received < 0) return SOCKET_ERROR;
    if (from != nullptr) *from = source;
    if (received > size) {
        errno = WSAEMSGSIZE;
        return SOCKET_ERROR;
    }
    return static_cast<int>(received);
}
