#include "platform/walked_item.h"

#include "platform/folder_descriptor.h"
#include "platform/own_places.h"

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

namespace {

// Whether what was opened at the first name below a pinned base is what was pinned there: the pinned
// folder, or anything but a folder where none was pinned (errno ESTALE when not).
bool PassesFirstPin(const WalkedItem& item, int fd, const struct stat& info)
{
    FolderPin pin;
    const bool passes = item.firstPin ? ReadPin(fd, pin) && PassesPin(pin, *item.firstPin) : !S_ISDIR(info.st_mode);
    if (!passes) errno = ESTALE;
    return passes;
}

// The folder at base and the names before the last one, entered without following a link.
FolderDescriptor FolderAbove(const WalkedItem& item)
{
    FolderDescriptor base = item.basePins.empty() ? FolderDescriptor::OpenPath(item.base)
                                                  : FolderDescriptor::PassPinnedPath(item.base, item.basePins);
    if (!base.IsOpen() || item.names.size() < 2) return base;
    if (item.basePins.empty()) return base.EnterAll({item.names.begin(), item.names.end() - 1});
    // The first name is entered on its own, to be checked against its pin.
    FolderDescriptor first = base.Enter(item.names.front());
    struct stat info {};
    if (!first.IsOpen() || fstat(first.Descriptor(), &info) != 0 || !PassesFirstPin(item, first.Descriptor(), info))
        return {};
    if (item.names.size() == 2) return first;
    return first.EnterAll({item.names.begin() + 1, item.names.end() - 1});
}

// Records what fd is; an item at the first name below a pinned base must pass its pin. The program's
// own places, and whatever lies in them, are no item (errno EPERM).
bool Record(int fd, int aboveFd, WalkedItem& item)
{
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) return false;
    const OwnPlaceSet own = OwnPlaceSet::Now();
    if (own.Holds(IdentityOf(fd)) || own.Encloses(aboveFd)) {
        errno = EPERM;
        return false;
    }
    if (!item.basePins.empty() && item.names.size() == 1 && item.heldFolder == nullptr &&
        !PassesFirstPin(item, fd, info))
        return false;
    item.device = static_cast<std::uint64_t>(info.st_dev);
    item.inode = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

}  // namespace

int WalkTo(WalkedItem& item)
{
    if (item.names.empty()) {
        errno = EINVAL;
        return -1;
    }
    FolderDescriptor walked;
    const FolderDescriptor& folder = item.heldFolder != nullptr ? *item.heldFolder : (walked = FolderAbove(item));
    const int fd = folder.IsOpen() ? folder.OpenForReading(item.names.back()) : -1;
    if (Record(fd, folder.Descriptor(), item)) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

FolderDescriptor WalkToFolder(WalkedItem& item)
{
    if (item.names.empty()) {
        errno = EINVAL;
        return {};
    }
    const FolderDescriptor above = item.heldFolder != nullptr ? item.heldFolder->Duplicate() : FolderAbove(item);
    FolderDescriptor folder = above.IsOpen() ? above.Enter(item.names.back()) : FolderDescriptor();
    if (!Record(folder.Descriptor(), above.Descriptor(), item)) return {};
    return folder;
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
