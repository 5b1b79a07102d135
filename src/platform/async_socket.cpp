#include "platform/async_socket.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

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
    m_hSocket = -1;
    return descriptor;
}

void CAsyncSocket::Close()
{
    if (m_hSocket >= 0) ::close(m_hSocket);
    m_hSocket = -1;
}

int CAsyncSocket::Receive(void* buffer, int length, int flags)
{
    if (m_hSocket < 0 || length < 0) return -1;
    ssize_t received;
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
    return static_cast<int>(sent);
}
