/*
 * Maps a regular file shared and read-only until Close, the next Open or the destructor.
 */
#include "platform/mapped_file.h"

#include "platform/text_encoding.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedFile::~MappedFile()
{
    Close();
}

bool MappedFile::Open(const std::string& path)
{
    // The old mapping goes first, so a failed Open leaves the object empty.
    Close();
    const int fd = open(GbkToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int saved = S_ISDIR(info.st_mode) ? EISDIR : errno;
        close(fd);
        errno = saved;
        return false;
    }
    // mmap refuses length 0, so an empty file succeeds with m_data still null.
    if (info.st_size > 0) {
        void* data = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            // close may overwrite errno, so the reason is kept across it.
            const int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        m_data = static_cast<const char*>(data);
        m_size = static_cast<std::size_t>(info.st_size);
    }
    // The mapping stays valid without the descriptor.
    close(fd);
    return true;
}

void MappedFile::Close()
{
    if (m_data != nullptr) munmap(const_cast<char*>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
}
