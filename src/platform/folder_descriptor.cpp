/*
 * Works on folders through open descriptors, so that an operation stays with the folder that was
 * opened even if its path is renamed or replaced meanwhile. Pass walks an absolute path one
 * component at a time without following links and shows each level to a callback, which either
 * records a FolderPin or compares it with a recorded one. The member operations take single names,
 * checked by NativeName, relative to the descriptor. Each open FolderDescriptor owns its
 * descriptor, while functions that return an int hand ownership to the caller. Failures leave
 * their reason in errno.
 */
#include "platform/folder_descriptor.h"

#include "platform/text_encoding.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace {

// With O_NOFOLLOW the open fails when the name is a symbolic link, instead of going where it
// leads.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Folders passed on the way down need only be searchable, not readable.
constexpr int kPassedFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// O_NONBLOCK keeps the open from waiting for a writer when the name turns out to be a FIFO.
constexpr int kReadingFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// The native form of one component; empty (errno EINVAL) when the name is none, so that no caller can
// reach past the folder by mistake.
std::string NativeName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        errno = EINVAL;
        return {};
    }
    std::string native = GbkToUtf8(name);
    // Checked again after the conversion, because this is the form the kernel will see.
    if (native.empty() || native == "." || native == ".." || native.find('/') != std::string::npos) {
        errno = EINVAL;
        return {};
    }
    return native;
}

FolderEntryKind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode)) return FolderEntryKind::kFile;
    if (S_ISDIR(mode)) return FolderEntryKind::kFolder;
    if (S_ISLNK(mode)) return FolderEntryKind::kLink;
    // Devices, sockets and FIFOs end up here.
    return FolderEntryKind::kOther;
}

// Marks a stamp as an inode generation and keeps it apart from birth times: nanoseconds since 1970
// are about 1.7e18 today, below 2^63, or about 9.2e18. It also makes generation 0 a nonzero stamp,
// as 0 means that no stamp is known.
constexpr std::uint64_t kGenerationStamp = 1ULL << 63;

// The pin of what lies at dirFd/name (an empty name: dirFd itself), links not followed. A folder
// without a birth time is opened for its inode generation.
bool PinAt(int dirFd, const char* name, FolderPin& pin)
{
    struct statx info {};
    const int flags = (*name == '\0' ? AT_EMPTY_PATH : 0) | AT_SYMLINK_NOFOLLOW;
    if (statx(dirFd, name, flags, STATX_INO | STATX_TYPE | STATX_BTIME, &info) != 0) return false;
    // The stamp stays 0 when neither a birth time nor a generation can be had; that is no failure.
    pin = {makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino, 0};
    if ((info.stx_mask & STATX_BTIME) != 0) {
        pin.stamp = static_cast<std::uint64_t>(info.stx_btime.tv_sec) * 1000000000ULL + info.stx_btime.tv_nsec;
    } else if (S_ISDIR(info.stx_mode)) {
        // Opened anew because dirFd may be an O_PATH descriptor, on which ioctl does not work.
        const int folder = openat(dirFd, *name == '\0' ? "." : name, kFolderFlags);
        int generation = 0;
        if (folder >= 0 && ioctl(folder, FS_IOC_GETVERSION, &generation) == 0)
            pin.stamp = kGenerationStamp | static_cast<std::uint32_t>(generation);
        if (folder >= 0) close(folder);
    }
    return true;
}

bool Rename(int fd, const std::string& from, const std::string& to, unsigned flags)
{
    const std::string nativeFrom = NativeName(from);
    const std::string nativeTo = NativeName(to);
    if (nativeFrom.empty() || nativeTo.empty()) return false;
    // Both names are taken in the same folder, so an entry is never moved to another one.
    return renameat2(fd, nativeFrom.c_str(), fd, nativeTo.c_str(), flags) == 0;
}

}  // namespace

bool PassesPin(const FolderPin& now, const FolderPin& pinned)
{
    // Inode numbers are reused after a deletion, which is why the stamp counts too. Only a missing
    // stamp in pinned is excused; if pinned has one and now has none, the pin does not pass.
    return now.device == pinned.device && now.inode == pinned.inode && (pinned.stamp == 0 || now.stamp == pinned.stamp);
}

bool ReadPin(int fd, FolderPin& pin)
{
    return PinAt(fd, "", pin);
}

FolderDescriptor::~FolderDescriptor()
{
    Close();
}

// The source is left with -1, so the descriptor is closed only once.
FolderDescriptor::FolderDescriptor(FolderDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FolderDescriptor& FolderDescriptor::operator=(FolderDescriptor&& other) noexcept
{
    // Without this check a self-assignment would close the descriptor and lose it.
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void FolderDescriptor::Close()
{
    if (m_fd != -1) close(m_fd);
    m_fd = -1;
}

// Links in the path are followed here, unlike in the Pass functions, and the folder is opened for
// reading.
FolderDescriptor FolderDescriptor::OpenPath(const std::string& path)
{
    return FolderDescriptor(open(GbkToUtf8(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The path must be absolute and already resolved, since a link at any level makes the walk fail.
FolderDescriptor FolderDescriptor::PassResolvedPath(const std::string& path)
{
    return Pass(path, {});
}

FolderDescriptor FolderDescriptor::PinResolvedPath(const std::string& path, FolderPins& pins)
{
    // Receives one pin per level, the root first. After a failure it may hold the levels reached
    // so far, so it counts only when the returned folder is open.
    pins.clear();
    return Pass(path, [&pins](std::size_t, int fd) {
        FolderPin pin;
        if (!ReadPin(fd, pin)) return false;
        pins.push_back(pin);
        return true;
    });
}

FolderDescriptor FolderDescriptor::PassPinnedPath(const std::string& path, const FolderPins& pins)
{
    std::size_t passedCount = 0;
    FolderDescriptor folder = Pass(path, [&](std::size_t level, int fd) {
        FolderPin pin;
        passedCount = level + 1;
        // A path deeper than the recorded one fails here, at the first level that has no pin.
        if (level < pins.size() && ReadPin(fd, pin) && PassesPin(pin, pins[level])) return true;
        errno = ESTALE;
        return false;
    });
    // A path shorter than the recorded one passes every check above and is caught by the count:
    // pins for /a/b are 3, while /a passes only 2 levels.
    if (folder.IsOpen() && passedCount != pins.size()) {
        errno = ESTALE;
        return {};
    }
    return folder;
}

// Calls passed with level 0 for the root, then once per component: /home/u gives 0, 1 and 2. A
// false result ends the walk with a closed folder. The result is an O_PATH descriptor, fit for
// look-ups below it but not for reading or changing the folder's own mode.
FolderDescriptor FolderDescriptor::Pass(const std::string& path, const std::function<bool(std::size_t, int)>& passed)
{
    if (path.empty() || path[0] != '/') {
        errno = EINVAL;
        return {};
    }
    FolderDescriptor folder(open("/", kPassedFolderFlags));
    std::size_t level = 0;
    if (folder.IsOpen() && passed && !passed(level++, folder.m_fd)) return {};
    std::size_t start = 1;
    while (folder.IsOpen() && start < path.size()) {
        // '/' is never part of a double-byte GBK character, so a plain search is safe here.
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // Skips the empty parts that doubled or trailing slashes produce.
        if (end > start) {
            const std::string native = NativeName(path.substr(start, end - start));
            // The next level is opened relative to the current one before the assignment closes
            // the current one.
            folder = FolderDescriptor(
                native.empty() ? -1 : openat(folder.m_fd, native.c_str(), kPassedFolderFlags));
            if (folder.IsOpen() && passed && !passed(level++, folder.m_fd)) return {};
        }
        start = end + 1;
    }
    return folder;
}

FolderDescriptor FolderDescriptor::Duplicate() const
{
    return FolderDescriptor(m_fd == -1 ? -1 : fcntl(m_fd, F_DUPFD_CLOEXEC, 0));
}

bool FolderDescriptor::MakeFolder(const std::string& name) const
{
    const std::string native = NativeName(name);
    return !native.empty() && mkdirat(m_fd, native.c_str(), 0777) == 0;
}

FolderDescriptor FolderDescriptor::Enter(const std::string& name) const
{
    const std::string native = NativeName(name);
    if (native.empty()) return {};
    return FolderDescriptor(openat(m_fd, native.c_str(), kFolderFlags));
}

FolderDescriptor FolderDescriptor::EnterAll(const std::vector<std::string>& names) const
{
    // No names means this folder itself, handed out as a descriptor of its own so that the caller
    // can close it independently.
    if (names.empty()) return Duplicate();
    std::string path;
    for (const std::string& name : names) {
        // Each name is checked before joining, so a name cannot bring in a slash or a step
        // upwards.
        const std::string native = NativeName(name);
        if (native.empty()) return {};
        path += (path.empty() ? "" : "/") + native;
    }
    // The kernel walks the whole way at once, refusing any link on it and any step out of this folder.
    open_how how{};
    how.flags = static_cast<std::uint64_t>(kFolderFlags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    const long fd = syscall(SYS_openat2, m_fd, path.c_str(), &how, sizeof how);
    // Only a kernel without openat2 leads to the fallback; any other error is the answer. The
    // fallback enters level by level, and Enter refuses a link at each.
    if (fd >= 0 || errno != ENOSYS) return FolderDescriptor(static_cast<int>(fd));
    FolderDescriptor folder = Duplicate();
    for (std::size_t level = 0; level < names.size() && folder.IsOpen(); ++level)
        folder = folder.Enter(names[level]);
    return folder;
}

int FolderDescriptor::CreateFile(const std::string& name, unsigned mode) const
{
    const std::string native = NativeName(name);
    if (native.empty()) return -1;
    // O_EXCL makes this fail when anything has that name already, even a dangling link. The mode
    // is reduced by the umask, and the caller closes the descriptor.
    return openat(m_fd, native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(mode));
}

int FolderDescriptor::OpenForReading(const std::string& name) const
{
    const std::string native = NativeName(name);
    // A link is refused rather than followed, but other kinds are not sorted out here: a folder or
    // a FIFO opens as well.
    return native.empty() ? -1 : openat(m_fd, native.c_str(), kReadingFlags);
}

bool FolderDescriptor::RenameWithoutReplacing(const std::string& from, const std::string& to) const
{
    // If the new name exists, the call fails and both entries stay as they were.
    return Rename(m_fd, from, to, RENAME_NOREPLACE);
}

bool FolderDescriptor::RenameReplacing(const std::string& from, const std::string& to) const
{
    return Rename(m_fd, from, to, 0);
}

bool FolderDescriptor::RemoveFile(const std::string& name) const
{
    const std::string native = NativeName(name);
    // Removes a link itself, never its target, and fails for a folder.
    return !native.empty() && unlinkat(m_fd, native.c_str(), 0) == 0;
}

bool FolderDescriptor::RemoveFolder(const std::string& name) const
{
    const std::string native = NativeName(name);
    // Succeeds only for an empty folder.
    return !native.empty() && unlinkat(m_fd, native.c_str(), AT_REMOVEDIR) == 0;
}

bool FolderDescriptor::KindOf(const std::string& name, FolderEntryKind& kind) const
{
    FolderEntryInfo info;
    // On failure kind keeps the value it had.
    if (!InfoOf(name, info)) return false;
    kind = info.kind;
    return true;
}

bool FolderDescriptor::InfoOf(const std::string& name, FolderEntryInfo& info) const
{
    const std::string native = NativeName(name);
    struct stat entry {};
    if (native.empty() || fstatat(m_fd, native.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return false;
    info.kind = KindOfMode(entry.st_mode);
    info.size = static_cast<std::uint64_t>(entry.st_size);
    info.lastWriteSeconds = entry.st_mtim.tv_sec;
    // The pin takes a look-up of its own, and without it the whole call fails; info may be partly
    // filled by then.
    if (!PinAt(m_fd, native.c_str(), info.pin)) return false;
    return true;
}

bool FolderDescriptor::VisitEntries(
    const std::function<bool(const std::string& name, FolderEntryKind kind)>& visit) const
{
    // The listing reads through a descriptor of its own, so that this folder's stays as it is.
    const int listed = openat(m_fd, ".", kFolderFlags);
    if (listed == -1) return false;
    DIR* dir = fdopendir(listed);
    if (dir == nullptr) {
        close(listed);
        return false;
    }
    while (const dirent* item = readdir(dir)) {
        const std::string native = item->d_name;
        if (native == "." || native == "..") continue;
        struct stat info {};
        if (fstatat(dirfd(dir), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
        // A false from visit ends the listing early, yet the result is still true: it says that
        // the folder could be opened, not that every entry was seen.
        if (!visit(Utf8ToGbk(native), KindOfMode(info.st_mode))) break;
    }
    closedir(dir);
    return true;
}

bool FolderDescriptor::SetLastWriteTime(std::int64_t unixSeconds) const
{
    // This and the mode changes below need a folder opened by OpenPath or Enter; the kernel
    // refuses them on the O_PATH descriptors that the Pass functions return.
    return SetLastWriteTimeOf(m_fd, unixSeconds);
}

bool FolderDescriptor::MakeReadOnly() const
{
    return MakeReadOnlyOf(m_fd);
}

bool FolderDescriptor::AllowOwnerWrites(bool& wasReadOnly) const
{
    struct stat info {};
    if (fstat(m_fd, &info) != 0) return false;
    // Tells the caller whether the mode had to change, for example from 0555 to 0755. A folder the
    // owner may already write is left untouched.
    wasReadOnly = (info.st_mode & S_IWUSR) == 0;
    return !wasReadOnly || fchmod(m_fd, (info.st_mode & 07777) | S_IWUSR) == 0;
}

bool FolderDescriptor::MakeOwnerOnly() const
{
    return fchmod(m_fd, S_IRWXU) == 0;
}

bool FolderDescriptor::ReadSpace(FileSystemSpace& space) const
{
    struct statvfs info {};
    struct stat folder {};
    if (fstatvfs(m_fd, &info) != 0 || fstat(m_fd, &folder) != 0) return false;
    // f_bavail leaves out the blocks reserved for the superuser, and the counts are in units of
    // f_frsize.
    space.availableBytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    space.totalBytes = static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize;
    // Some file systems keep no entry count and report a total of 0, so 0 available entries means
    // full only when totalEntries is not 0.
    space.availableEntries = info.f_files == 0 ? 0 : static_cast<std::uint64_t>(info.f_favail);
    space.totalEntries = static_cast<std::uint64_t>(info.f_files);
    space.device = static_cast<std::uint64_t>(folder.st_dev);
    space.blockBytes = static_cast<std::uint64_t>(info.f_frsize);
    return true;
}

// For /etc/hosts this passes /etc and then opens hosts in it, so a link at any level, the last
// included, makes it fail. A path that ends in a slash names no file and is refused.
int OpenResolvedForReading(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash + 1 == path.size()) {
        errno = EINVAL;
        return -1;
    }
    const FolderDescriptor folder =
        FolderDescriptor::PassResolvedPath(slash == 0 ? "/" : path.substr(0, slash));
    return folder.IsOpen() ? folder.OpenForReading(path.substr(slash + 1)) : -1;
}

bool ReadResolvedFileInfo(const std::string& path, const std::string& name, FileFindData& out)
{
    // The details are read from the opened descriptor, so they belong to one object even if the
    // path changes meanwhile.
    const int fd = OpenResolvedForReading(path);
    const bool read = fd >= 0 && ReadFileInfoOf(fd, name, out);
    if (fd >= 0) close(fd);
    return read;
}

bool SetLastWriteTimeOf(int fd, std::int64_t unixSeconds)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(unixSeconds), 0}};
    return futimens(fd, times) == 0;
}

bool MakeReadOnlyOf(int fd)
{
    struct stat info {};
    if (fstat(fd, &info) != 0) return false;
    // Takes the write bit from owner, group and others and keeps the rest: 0775 becomes 0555.
    return fchmod(fd, info.st_mode & 07777 & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}
