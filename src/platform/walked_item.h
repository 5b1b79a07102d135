#pragma once
// An item reached from a folder the user named, through names that are each entered without following
// a link (openat with O_NOFOLLOW at every level): a link anywhere below that folder refuses the walk.
// The walk records the device and inode it reached, so that walking it again later opens that same
// item or nothing. Names are GBK.
#include <cstdint>
#include <string>
#include <vector>

struct WalkedItem {
    std::string base;                // the user's folder, by its path (links on it are the user's own)
    std::vector<std::string> names;  // one component each, the first below base
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    // base and names joined by '/'.
    std::string Path() const;
};

// Opens the item for reading (a file or a folder) and records what it is: the descriptor, or -1 with
// errno (ELOOP or ENOTDIR for a link on the way, ENOENT, EINVAL for a name that is no component).
int WalkTo(WalkedItem& item);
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
