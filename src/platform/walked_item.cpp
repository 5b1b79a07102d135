#include "platform/walked_item.h"

#include "platform/folder_descriptor.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

std::string WalkedItem::Path() const
{
    std::string path = base;
    for (const std::string& name : names)
        path += (path.empty() || path.back() != '/' ? "/" : "") + name;
    return path;
}

int WalkTo(WalkedItem& item)
{
    if (item.names.empty()) {
        errno = EINVAL;
        return -1;
    }
    FolderDescriptor folder = FolderDescriptor::OpenPath(item.base);
    for (std::size_t level = 0; level + 1 < item.names.size() && folder.IsOpen(); ++level)
        folder = folder.Enter(item.names[level]);
    const int fd = folder.IsOpen() ? folder.OpenForReading(item.names.back()) : -1;
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    item.device = static_cast<std::uint64_t>(info.st_dev);
    item.inode = static_cast<std::uint64_t>(info.st_ino);
    return fd;
}

int WalkAgain(const WalkedItem& item)
{
    WalkedItem again = item;
    const int fd = WalkTo(again);
    if (fd < 0 || (again.device == item.device && again.inode == item.inode)) return fd;
    close(fd);
    errno = ESTALE;
    return -1;
}

std::string DescriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

HeldDescriptor::~HeldDescriptor()
{
    if (m_fd >= 0) close(m_fd);
}

HeldDescriptor::HeldDescriptor(HeldDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1))
{
}

HeldDescriptor& HeldDescriptor::operator=(HeldDescriptor&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0) close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

int HeldDescriptor::Release()
{
    return std::exchange(m_fd, -1);
}
