#pragma once
// Blocking byte streams of the transfer threads: one send or receive call on a connected socket, and
// files read straight onto a socket or written from received bytes. Paths are GBK.
#include "platform/folder_descriptor.h"
#include "platform/sockets.h"
#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <string>

// One send call: the bytes the system took, or SOCKET_ERROR. Never raises SIGPIPE.
int SendBytes(SOCKET socket, const void* data, int length);
// One receive call: the bytes read, 0 when the peer closed, or SOCKET_ERROR.
int ReceiveBytes(SOCKET socket, void* data, int size);

// A file opened for reading, sent to sockets without a copy through the program.
class FileForSending {
public:
    FileForSending() = default;
    ~FileForSending();
    FileForSending(const FileForSending&) = delete;
    FileForSending& operator=(const FileForSending&) = delete;

    // A regular file only (links followed); false for a folder or anything else.
    bool Open(const std::string& path);
    // The same for a descriptor opened for reading, which the object then owns (closed when refused).
    bool Adopt(int fd);
    bool IsOpen() const { return m_fd != -1; }
    std::uint64_t Size() const { return m_size; }
    // Sends up to count bytes from offset in one call: the bytes sent, or -1.
    long long SendTo(SOCKET socket, std::uint64_t offset, std::size_t count);
    void Close();

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

// A new file written from received bytes, inside an open folder. It is created only where no entry of
// that name exists, and a link in its place is never followed.
class FileForReceiving {
public:
    FileForReceiving() = default;
    ~FileForReceiving();
    FileForReceiving(const FileForReceiving&) = delete;
    FileForReceiving& operator=(const FileForReceiving&) = delete;

    // mode less the umask, as FolderDescriptor::CreateFile makes it.
    bool Create(const FolderDescriptor& folder, const std::string& name, unsigned mode = 0666);
    bool IsOpen() const { return m_fd != -1; }
    // Writes every byte or fails, errno telling why (ENOSPC when the disk is full).
    bool Write(const void* data, std::size_t length);
    bool SetLastWriteTime(std::int64_t unixSeconds) const;
    bool MakeReadOnly() const;
    // False when the bytes could not be kept.
    bool Close();

private:
    int m_fd = -1;
};
