/*
 * Moves bytes between connected sockets, and between files and sockets, for the transfer code.
 * Calls interrupted by a signal are repeated, but a send may still take only part of the bytes, so
 * the caller advances by the returned count and calls again. Both file classes own one descriptor,
 * with -1 for none, and close it when reopened or destroyed.
 */
#include "platform/stream_io.h"

#include "platform/text_encoding.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

int SendBytes(SOCKET socket, const void* data, int length)
{
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a vanished peer into the error EPIPE instead of a signal that would
        // end the process by default.
        sent = ::send(socket, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent < 0 ? SOCKET_ERROR : static_cast<int>(sent);
}

int ReceiveBytes(SOCKET socket, void* data, int size)
{
    ssize_t received;
    do {
        received = ::recv(socket, data, static_cast<size_t>(size), 0);
    } while (received < 0 && errno == EINTR);
    return received < 0 ? SOCKET_ERROR : static_cast<int>(received);
}

FileForSending::~FileForSending()
{
    Close();
}

bool FileForSending::Open(const std::string& path)
{
    // Non-blocking, so that opening a pipe cannot hang: it is refused as no regular file.
    return Adopt(open(GbkToUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

bool FileForSending::Adopt(int fd)
{
    // Lets go of an earlier file first, so its descriptor does not leak when the object is reused.
    Close();
    if (fd < 0) return false;
    m_fd = fd;
    struct stat info {};
    if (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Close();
        return false;
    }
    m_size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

namespace {

// sendfile has no MSG_NOSIGNAL: a peer that has gone raises SIGPIPE. A sending thread keeps it blocked
// from its first send on (a mask change around every send cost two system calls per step), and takes
// back any raised before it could reach the process.
const sigset_t& PipeSignalHeld()
{
    static const sigset_t pipe = [] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        return set;
    }();
    // Signal masks belong to a thread, so this runs once in each thread that sends a file.
    thread_local const bool held = pthread_sigmask(SIG_BLOCK, &pipe, nullptr) == 0;
    (void)held;
    return pipe;
}

}  // namespace

long long FileForSending::SendTo(SOCKET socket, std::uint64_t offset, std::size_t count)
{
    const sigset_t& pipe = PipeSignalHeld();
    off_t position = static_cast<off_t>(offset);
    ssize_t sent;
    do {
        // With position passed, sendfile leaves the descriptor's own file offset alone, so each
        // call reads just where offset says.
        sent = ::sendfile(socket, m_fd, &position, count);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0 && errno == EPIPE) {
        const int saved = errno;
        const timespec none{};
        // Takes the pending signal without waiting. The last round finds none and overwrites
        // errno, hence the saved copy.
        while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
        }
        errno = saved;
    }
    return sent;
}

void FileForSending::Close()
{
    if (m_fd != -1) close(m_fd);
    m_fd = -1;
    m_size = 0;
}

FileForReceiving::~FileForReceiving()
{
    Close();
}

bool FileForReceiving::Create(const FolderDescriptor& folder, const std::string& name, unsigned mode)
{
    Close();
    m_fd = folder.CreateFile(name, mode);
    return m_fd != -1;
}

bool FileForReceiving::Write(const void* data, std::size_t length)
{
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t written = write(m_fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        // A failure can leave the first part of the data in the file.
        if (written <= 0) return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// Belongs after the last Write, which would set the time anew, and before Close.
bool FileForReceiving::SetLastWriteTime(std::int64_t unixSeconds) const
{
    return SetLastWriteTimeOf(m_fd, unixSeconds);
}

bool FileForReceiving::MakeReadOnly() const
{
    return MakeReadOnlyOf(m_fd);
}

bool FileForReceiving::Close()
{
    if (m_fd == -1) return true;
    const bool closed = close(m_fd) == 0;
    // Forgotten even when close fails: Linux has released the number by then, and closing it again
    // could hit a descriptor opened since. The destructor drops this result, so a caller who needs
    // it must call Close itself.
    m_fd = -1;
    return closed;
}
