/*
 * Wraps the Linux socket calls for IPv4 in a Winsock-like form: a failure is a return value, with
 * the reason in errno, sometimes under a WSA name. Addresses and ports are passed in network order
 * and copied without conversion. Sockets come from OpenSocket or AcceptSocket and should end in
 * CloseSocket, which also drops their event selection. ListenSocket and AcceptSocket share one
 * spare descriptor, guarded by a mutex, for the moment when the descriptor limit is reached.
 */
#include "platform/sockets.h"

#include "platform/async_select.h"
#include "platform/net_interfaces.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// The port is already in network order and must not go through htons again: on a little-endian
// machine port 80 arrives as 0x5000.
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

// One descriptor kept in reserve while the program listens: at the descriptor limit a listener can
// still take a waiting connection off its queue, with the reserve's number, and close it. Left on the
// queue it would keep the listener readable and its event coming back at once, for ever.
std::mutex g_reserveMutex;
// Holds -1 while there is no reserve: before the first ListenSocket, or after /dev/null could not
// be opened.
int g_reserve = -1;

void KeepReserveDescriptor()
{
    std::lock_guard lock(g_reserveMutex);
    if (g_reserve < 0) g_reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// Gives up the reserve, accepts one connection with the freed number, closes it and takes the
// reserve back. The lock covers the whole exchange, so two listeners cannot close the same
// descriptor.
void ShedWaitingConnection(SOCKET listener)
{
    std::lock_guard lock(g_reserveMutex);
    if (g_reserve < 0) return;
    ::close(g_reserve);
    const int shed = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (shed >= 0) ::close(shed);
    g_reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

}  // namespace

SOCKET OpenSocket(int type)
{
    return ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
}

void CloseSocket(SOCKET socket)
{
    if (socket < 0) return;
    // Done while the number still belongs to this socket: after the close the system may give it
    // to a new one, which must not meet the old selection.
    SelectSocketEvents(socket, 0, {});
    ::close(socket);
}

int BindSocket(SOCKET socket, DWORD address, DWORD port)
{
    const sockaddr_in local = MakeAddress(address, port);
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local);
}

// Ties the socket to the interface that holds the address but binds it to the wildcard address. It
// can so receive broadcast and multicast datagrams arriving on that interface, which a bind to the
// address itself would keep out. Address 0 means every interface.
int BindDatagramSocketToInterfaceOf(SOCKET socket, DWORD address, DWORD port)
{
    if (address == 0) return BindSocket(socket, 0, port);
    for (const NetInterface& candidate : ListNetInterfaces()) {
        if (candidate.address != address) continue;
        if (::setsockopt(socket, SOL_SOCKET, SO_BINDTODEVICE, candidate.name.c_str(),
                         static_cast<socklen_t>(candidate.name.size())) != 0)
            return SOCKET_ERROR;
        return BindSocket(socket, 0, port);
    }
    errno = WSAEADDRNOTAVAIL;
    return SOCKET_ERROR;
}

int ListenSocket(SOCKET socket, int backlog)
{
    // The reserve is taken before connections can queue up, while a descriptor is more likely to
    // be free.
    KeepReserveDescriptor();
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
    if (accepted < 0 && (errno == EMFILE || errno == ENFILE)) {
        // The calls made while shedding overwrite errno; the caller must still see that the
        // descriptor limit was the cause.
        const int error = errno;
        ShedWaitingConnection(socket);
        errno = error;
    }
    // On failure address and port keep their old values; on success either pointer may be null.
    if (accepted < 0) return INVALID_SOCKET;
    if (address != nullptr) *address = peer.sin_addr.s_addr;
    if (port != nullptr) *port = peer.sin_port;
    return accepted;
}

int ConnectSocket(SOCKET socket, DWORD address, DWORD port)
{
    const sockaddr_in peer = MakeAddress(address, port);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return 0;
    // A non-blocking connect goes on in the background. Winsock names that state WSAEWOULDBLOCK,
    // and the caller then waits until the socket is writable.
    if (errno == EINPROGRESS) errno = WSAEWOULDBLOCK;
    return SOCKET_ERROR;
}

int SetNonBlocking(SOCKET socket, bool nonBlocking)
{
    // The current flags are read first so that only O_NONBLOCK changes.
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
    // A request for 262144 reads back as 524288 when granted in full; with a cap of 212992 it
    // reads 425984, and the forced option is tried. The result of that second try is ignored, so 0
    // does not promise the full size.
    if (SetIntOption(socket, SOL_SOCKET, name, bytes) != 0) return SOCKET_ERROR;
    // The system doubles the value it keeps for its own bookkeeping; less than that is its cap, which
    // a privileged process may pass. Otherwise the capped size stays: it is the most there is.
    if (GetIntOption(socket, SOL_SOCKET, name) < 2 * bytes)
        SetIntOption(socket, SOL_SOCKET, name == SO_RCVBUF ? SO_RCVBUFFORCE : SO_SNDBUFFORCE, bytes);
    return 0;
}

int SetReceiveTimeout(SOCKET socket, int milliseconds)
{
    // 1500 ms becomes 1 s and 500000 µs. Zero means no limit: receives then wait until something
    // arrives.
    const timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    return ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0 ? 0 : SOCKET_ERROR;
}

// Reads the third number of the kernel's TCP buffer setting, the most that automatic tuning gives
// one socket. Any name but SO_SNDBUF selects the receive side; 0 means that the value could not be
// read or does not fit an int.
int TunedBufferCeiling(int name)
{
    FILE* file = std::fopen(name == SO_SNDBUF ? "/proc/sys/net/ipv4/tcp_wmem" : "/proc/sys/net/ipv4/tcp_rmem", "r");
    if (file == nullptr) return 0;
    long least = 0, usual = 0, most = 0;
    const bool read = std::fscanf(file, "%ld %ld %ld", &least, &usual, &most) == 3;
    std::fclose(file);
    return read && most > 0 && most <= INT_MAX ? static_cast<int>(most) : 0;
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

// Group and interface should be the pair given to JoinMulticastGroup, as the system looks the
// membership up by both.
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
    // 1 when ready, 0 when the time ran out. An error or hang-up on the socket also counts as
    // ready, so the next call on it may still fail.
    return ready < 0 ? -1 : ready;
}

// On a TCP socket this counts what the peer has not yet acknowledged, so bytes already on the wire
// are included.
int UnsentBytes(SOCKET socket)
{
    int unsent = 0;
    return ::ioctl(socket, SIOCOUTQ, &unsent) == 0 ? unsent : -1;
}

int SendDatagramTo(SOCKET socket, const void* data, int length, DWORD address, DWORD port)
{
    // Source 0 leaves the choice of the sender address to the system.
    return SendDatagramFrom(socket, 0, data, length, address, port);
}

int SendDatagramFrom(SOCKET socket, DWORD source, const void* data, int length, DWORD address, DWORD port)
{
    // A negative length would turn into a huge size_t in the payload below.
    if (length < 0) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    sockaddr_in target = MakeAddress(address, port);
    iovec payload{const_cast<void*>(data), static_cast<size_t>(length)};
    msghdr message{};
    message.msg_name = &target;
    message.msg_namelen = sizeof target;
    message.msg_iov = &payload;
    message.msg_iovlen = 1;
    // CMSG_SPACE counts the padding after the data and CMSG_LEN does not, hence the two macros for
    // the buffer and the header. The alignment lets the buffer be used as a cmsghdr.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    if (source != 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        // Sets the sender address of this one datagram without binding the socket. The interface
        // index stays 0, so routing still picks the way out.
        info.ipi_spec_dst.s_addr = source;
        std::memcpy(CMSG_DATA(header), &info, sizeof info);
    }
    ssize_t sent;
    do {
        // A broken connection then gives EPIPE instead of a SIGPIPE, which would end the process
        // by default.
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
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
    // The sender is stored even when the datagram proves too long below.
    if (from != nullptr) *from = source;
    // With a size of 512, a datagram of 700 bytes returns 700: data holds its first 512 bytes, the
    // rest is lost, and the call fails with WSAEMSGSIZE.
    if (received > size) {
        errno = WSAEMSGSIZE;
        return SOCKET_ERROR;
    }
    // Zero is a datagram without content, not the end of a stream.
    return static_cast<int>(received);
}
