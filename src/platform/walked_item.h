#pragma once
// An item reached from a folder the user named, through names that are each entered without following
// a link (openat with O_NOFOLLOW at every level): a link anywhere below that folder refuses the walk.
// A pinned folder is itself passed from "/" the same way, each folder on its path checked against its
// pin, and so is the folder at the first name below it. The walk records the device and inode it reached, so that walking it again later opens that
// same item or nothing. Names are GBK.
#include "platform/folder_descriptor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct WalkedItem {
    std::string base;  // the user's folder, by its path (unpinned: links on it are the user's own)
    std::vector<std::string> names;  // one component each, the first below base
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    FolderPins basePins;  // of "/" and each folder down to base; none: base is opened by its path
    // With basePins: the pin of the folder at the first name; none: the first name is a file, and a
    // folder found there is another item (refused like a folder that is not the pinned one).
    std::optional<FolderPin> firstPin;
    // The folder holding the item, as an earlier walk opened it: the item is opened in it by its last
    // name, so that a deep item is one step away (a folder moved since still holds what was checked).
    std::shared_ptr<const FolderDescriptor> heldFolder;

    // base and names joined by '/'.
    std::string Path() const;
};

// Opens the item for reading (a file or a folder) and records what it is: the descriptor, or -1 with
// errno (ELOOP or ENOTDIR for a link on the way, ENOENT, EINVAL for a name that is no component,
// ESTALE for a folder of a pinned base that is another than pinned).
int WalkTo(WalkedItem& item);
// Walks to a folder item as WalkTo does and returns it open as a folder (closed when it is none).
FolderDescriptor WalkToFolder(WalkedItem& item);
// Walks again: as WalkTo, and -1 with errno ESTALE when another item lies there than was recorded.
int WalkAgain(const WalkedItem& item);

// A descriptor that is closed when it goes.
class HeldDescriptor {
public:
    explicit HeldDescriptor(int fd = -1) : m_fd(fd) {}
    ~HeldDescriptor();
    HeldDescriptor(HeldDescriptor&& other) noexcept;
    HeldDescriptor& operator=(HeldDescriptor&& other) noexcept;
    HeldDescriptor(const HeldDescriptor&) = delete;
    HeldDescriptor& operator=(const HeldDescriptor&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Get() const { return m_fd; }
    // The descriptor, now the caller's to close.
    int Release();

private:
    int m_fd;
};

// A path naming the open folder itself, wherever it is moved meanwhile.
std::string DescriptorPath(int fd);
