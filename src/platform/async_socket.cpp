/*
 * Holds one socket descriptor in m_hSocket, with -1 for none, and passes bytes through it. A
 * descriptor comes in by Create or Attach, which both refuse while one is held, and leaves by
 * Detach or Close. Create also registers a callback that turns FD_ACCEPT into the virtual
 * OnAccept, so a listener calls Create first and Listen after it.
 */
#include "platform/async_socket.h"

#include "platform/async_select.h"
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <sys/socket.h>

CAsyncSocket::~CAsyncSocket()
{
    Close();
}

bool CAsyncSocket::Attach(int descriptor)
{
    if (descriptor < 0 || m_hSocket >= 0) return false;
    m_hSocket = descriptor;
    return true;
}

int CAsyncSocket::Detach()
{
    const int descriptor = m_hSocket;
    // The callback given in Create captures this, so the watch has to end before the descriptor
    // lives on without this object.
    if (descriptor >= 0) SelectSocketEvents(descriptor, 0, {});
    m_hSocket = -1;
    return descriptor;
}

void CAsyncSocket::Close()
{
    CloseSocket(m_hSocket);
    m_hSocket = -1;
}

bool CAsyncSocket::Create(unsigned int port, int type, long events, const char* address)
{
    if (m_hSocket >= 0) return false;
    DWORD local = INADDR_ANY;
    if (address != nullptr && *address != '\0') {
        in_addr parsed{};
        if (inet_pton(AF_INET, address, &parsed) != 1) {
            errno = EINVAL;
            return false;
        }
        local = parsed.s_addr;
    }
    const SOCKET socket = OpenSocket(type);
    if (socket == INVALID_SOCKET) return false;
    // Stored before the remaining steps, so that Close in the failure branch finds the descriptor.
    m_hSocket = socket;
    // A listener must be able to take its port again at once after a restart (TIME_WAIT).
    if (type == SOCK_STREAM) SetIntOption(socket, SOL_SOCKET, SO_REUSEADDR, 1);
    // The chain stops at the first step that fails, which leaves that step's errno for the code
    // below.
    const bool created = SetNonBlocking(socket, true) == 0 &&
                         BindSocket(socket, local, htons(static_cast<WORD>(port))) == 0 &&
                         SelectSocketEvents(socket, events, [this](long event, int error) {
                             if (event == FD_ACCEPT) OnAccept(error);
                         }) == 0;
    if (!created) {
        // Close may change errno, so the reason is saved across it.
        const int error = errno;
        Close();
        errno = error;
    }
    return created;
}

bool CAsyncSocket::Listen(int backlog)
{
    return m_hSocket >= 0 && ListenSocket(m_hSocket, backlog) == 0;
}

void CAsyncSocket::OnAccept(int /*errorCode*/)
{
}

int CAsyncSocket::Receive(void* buffer, int length, int flags)
{
    // A negative length would become a huge size_t in the cast below.
    if (m_hSocket < 0 || length < 0) return -1;
    ssize_t received;
    // EINTR means a signal came before any data was received, so the call is repeated.
    do {
        received = ::recv(m_hSocket, buffer, static_cast<size_t>(length), flags);
    } while (received < 0 && errno == EINTR);
    return static_cast<int>(received);
}

int CAsyncSocket::Send(const void* buffer, int length, int flags)
{
    if (m_hSocket < 0 || length < 0) return -1;
    ssize_t sent;
    do {
        sent = ::send(m_hSocket, buffer, static_cast<size_t>(length), flags | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // The count may be less than length; sending the rest is up to the caller.
    return static_cast<int>(sent);
}
