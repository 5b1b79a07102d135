/*
 * Looks up, lists, reads and changes files through POSIX calls and std::filesystem, with GBK paths
 * converted at the public functions so that the internal helpers see native names. StatEntry
 * supplies attributes, times, size and identity for single look-ups and listings alike; its
 * callers add the name. The whole-file writers share WriteAtomically, which writes and syncs a
 * temporary file beside the target and renames it over the target. RemoveStaleTempFiles knows
 * leftovers by the same name pattern. ReadWholeFile and WriteAtomically carry the errno of a
 * failure past their own clean-up.
 */
#include "platform/file_system.h"

#include "platform/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Fills an entry from the object at dirFd/name; links are followed, and a dangling link is taken as is.
// An empty name reads the open object dirFd itself, whose own name is ownName.
bool StatEntry(int dirFd, const std::string& nativeName, FileFindData& out, std::string_view ownName = {})
{
    struct statx own {};
    // The entry itself is read first, without following it, since only that shows whether it is a
    // link.
    const int flags = nativeName.empty() ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW;
    if (statx(dirFd, nativeName.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &own) != 0) return false;
    struct statx info = own;
    const bool isLink = S_ISLNK(own.stx_mode);
    // info starts as a copy of the link's own data; when the target is gone this call fails and
    // the copy stands.
    if (isLink) statx(dirFd, nativeName.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info);

    const bool isFolder = S_ISDIR(info.stx_mode);
    // Without a slash, npos + 1 wraps to 0 and the whole name is taken.
    const std::size_t slash = nativeName.find_last_of('/');
    const std::string_view name =
        nativeName.empty() ? ownName : std::string_view(nativeName).substr(slash + 1);
    const bool hidden = !name.empty() && name[0] == '.';
    out.attributes = (isFolder ? FILE_ATTRIBUTE_DIRECTORY : 0) | (isLink ? FILE_ATTRIBUTE_REPARSE_POINT : 0) |
                     ((info.stx_mode & S_IWUSR) == 0 ? FILE_ATTRIBUTE_READONLY : 0) |
                     (hidden ? FILE_ATTRIBUTE_HIDDEN : 0);
    if (out.attributes == 0) out.attributes = FILE_ATTRIBUTE_NORMAL;
    out.creationTime = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec;
    out.lastAccessTime = info.stx_atime.tv_sec;
    out.lastWriteTime = info.stx_mtime.tv_sec;
    out.lastWriteNanoseconds = info.stx_mtime.tv_nsec;
    out.size = isFolder ? 0 : info.stx_size;
    out.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    out.inode = info.stx_ino;
    return true;
}

// Gives /a for /a/b, / for /a, and the current folder for a bare name.
std::string FolderOf(const std::string& nativePath)
{
    const auto slash = nativePath.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : nativePath.substr(0, slash);
}

// write may accept only part of the bytes, so the loop drops what was taken and goes on with the
// rest; a call interrupted by a signal is repeated.
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// CreateSiblingTempFile builds names from these parts and IsTempFileName matches them, so both
// must change together. A name has 7 + 16 + 4 = 27 characters, as in .tovik-0123456789abcdef.tmp.
constexpr char kTempPrefix[] = ".tovik-";
constexpr char kTempSuffix[] = ".tmp";
constexpr std::size_t kTempDigits = 16;

bool IsTempFileName(std::string_view name)
{
    // sizeof counts the terminating NUL, which is no part of the name.
    const std::size_t prefix = sizeof kTempPrefix - 1, suffix = sizeof kTempSuffix - 1;
    if (name.size() != prefix + kTempDigits + suffix || !name.starts_with(kTempPrefix) ||
        !name.ends_with(kTempSuffix))
        return false;
    const std::string_view digits = name.substr(prefix, kTempDigits);
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A new file beside the target, under a name nobody else can have chosen.
int CreateSiblingTempFile(const std::string& folder, mode_t mode, std::string& tempPath)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[kTempDigits + 1];
        // Zero-padded lower-case hex, the only form IsTempFileName accepts.
        snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
        tempPath = folder + "/" + kTempPrefix + suffix + kTempSuffix;
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // Only a name already taken is worth another try; any other error ends the attempt with
        // errno as open left it.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A failure here is not reported, because by then the rename has already put the new contents in
// place.
void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool PathExists(const std::string& path)
{
    struct stat info {};
    return lstat(GbkToUtf8(path).c_str(), &info) == 0;
}

// Links are followed, so a link to a folder counts as a folder.
bool IsDirectory(const std::string& path)
{
    struct stat info {};
    return stat(GbkToUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ReadFileInfo(const std::string& path, FileFindData& out)
{
    out = FileFindData{};
    if (!StatEntry(AT_FDCWD, GbkToUtf8(path), out)) return false;
    // '/' is never part of a double-byte GBK character, so a plain search is safe here.
    const auto slash = path.find_last_of('/');
    out.name = slash == std::string::npos ? path : path.substr(slash + 1);
    return true;
}

bool ReadFileInfoOf(int fd, const std::string& name, FileFindData& out)
{
    out = FileFindData{};
    if (!StatEntry(fd, "", out, name)) return false;
    out.name = name;
    return true;
}

std::string RealPath(const std::string& path)
{
    // Given no buffer, realpath allocates the result itself, and it has to be freed here.
    char* resolved = realpath(GbkToUtf8(path).c_str(), nullptr);
    if (resolved == nullptr) return {};
    std::string result = Utf8ToGbk(resolved);
    std::free(resolved);
    return result;
}

bool LiesWithin(const std::string& folder, const std::string& path)
{
    if (folder.empty() || path.empty()) return false;
    if (path == folder) return true;
    // The closing slash keeps neighbours apart: /data/ab starts with /data/a, but not with
    // /data/a/. The root already ends in one.
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

bool ListFolder(const std::string& folder, std::vector<FileFindData>& entries)
{
    entries.clear();
    const int fd = open(GbkToUtf8(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool listed = ListFolderAt(fd, entries);
    close(fd);
    return listed;
}

bool ListFolderAt(int folderFd, std::vector<FileFindData>& entries)
{
    entries.clear();
    // The listing reads a copy, which shares the reading position: it starts again from the beginning.
    const int copy = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    // Once fdopendir succeeds, dir owns the copy and closedir closes it; after a failure the copy
    // must be closed by hand.
    DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
    if (dir == nullptr) {
        if (copy >= 0) close(copy);
        return false;
    }
    rewinddir(dir);
    while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        FileFindData entry;
        if (!StatEntry(dirfd(dir), name, entry)) continue;  // removed while we looked
        entry.name = Utf8ToGbk(name);
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    // readdir promises no order; this one compares the GBK bytes.
    std::sort(entries.begin(), entries.end(),
              [](const FileFindData& a, const FileFindData& b) { return a.name < b.name; });
    return true;
}

bool CreateFolder(const std::string& path)
{
    return mkdir(GbkToUtf8(path).c_str(), 0777) == 0;
}

bool CreateFolderTree(const std::string& path)
{
    std::error_code error;
    // Levels that exist already are no error here.
    std::filesystem::create_directories(GbkToUtf8(path), error);
    if (error) {
        errno = error.value();
        return false;
    }
    return IsDirectory(path);
}

bool RemovePath(const std::string& path)
{
    std::error_code error;
    const auto removed = std::filesystem::remove_all(GbkToUtf8(path), error);
    if (error) {
        errno = error.value();
        return false;
    }
    // remove_all reports no error for a missing path, only a count of 0, so that case gets its
    // reason here.
    if (removed == 0) {
        errno = ENOENT;
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    const int fd = open(GbkToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    // Opening a folder read-only succeeds, so it has to be refused separately.
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        errno = EISDIR;
        return false;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            // close may change errno, so the reason for the failed read is kept across it. What
            // was read so far is discarded.
            const int saved = errno;
            close(fd);
            bytes.clear();
            errno = saved;
            return false;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);
    return true;
}

namespace {

// The mode an existing file has; false, with errno set, when the path is a folder.
bool ReadExistingMode(const std::string& target, std::optional<mode_t>& mode)
{
    struct stat existing {};
    // A failing stat counts as "no existing file" and leaves mode unset; an obstacle such as a
    // missing parent folder then shows when the temporary file is created.
    if (stat(target.c_str(), &existing) != 0) return true;
    if (S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // Keeps the permission and special bits and drops the file type.
    mode = existing.st_mode & 07777;
    return true;
}

// A new file is created with createMode less the umask; with exactMode it then gets exactly that mode,
// before any byte is written.
bool WriteAtomically(const std::string& target, const std::vector<std::string_view>& pieces, mode_t createMode,
                     std::optional<mode_t> exactMode)
{
    const std::string folder = FolderOf(target);
    std::string temp;
    // The temporary file lies in the target's folder because rename cannot move a file between
    // file systems.
    const int fd = CreateSiblingTempFile(folder, createMode, temp);
    if (fd < 0) return false;

    // Creation is subject to the umask: under 022 a file that had 0664 would come back as 0644
    // without this.
    bool ok = !exactMode || fchmod(fd, *exactMode) == 0;
    for (std::size_t i = 0; ok && i < pieces.size(); ++i)
        ok = WriteAll(fd, pieces[i]);
    // The contents must be on disk before the rename, or a crash could leave the target's name on
    // a file with missing data.
    ok = ok && fsync(fd) == 0;
    int saved = errno;
    // close can still report a write error, but it does not replace an earlier one.
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        errno = saved;
        return false;
    }
    SyncFolder(folder);  // makes the rename itself survive a crash
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    const std::string target = GbkToUtf8(path);
    std::optional<mode_t> mode;
    if (!ReadExistingMode(target, mode)) return false;
    // A new file gets 0666 less the umask; an existing one gets its old mode back exactly.
    return WriteAtomically(target, {bytes}, mode.value_or(0666), mode);
}

bool WritePrivateFileAtomically(const std::string& path, std::string_view bytes)
{
    return WritePrivateFileAtomically(path, std::vector<std::string_view>{bytes});
}

bool WritePrivateFileAtomically(const std::string& path, const std::vector<std::string_view>& pieces)
{
    const std::string target = GbkToUtf8(path);
    std::optional<mode_t> ignored;
    // Called only to refuse a folder; the old mode is not used.
    if (!ReadExistingMode(target, ignored)) return false;
    return WriteAtomically(target, pieces, 0600, 0600);
}

void RemoveStaleTempFiles(const std::string& folder)
{
    DIR* dir = opendir(GbkToUtf8(folder).c_str());
    if (dir == nullptr) return;
    while (const dirent* item = readdir(dir)) {
        struct stat info {};
        // Name and type must both match, and the link itself is examined, so a link or folder with
        // such a name stays.
        if (IsTempFileName(item->d_name) &&
            fstatat(dirfd(dir), item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            unlinkat(dirfd(dir), item->d_name, 0);
    }
    closedir(dir);
}

bool SetLastWriteTime(const std::string& path, std::int64_t unixSeconds)
{
    // The access time is left as it is, and the write time is set to a whole second.
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(unixSeconds), 0}};
    return utimensat(AT_FDCWD, GbkToUtf8(path).c_str(), times, 0) == 0;
}

std::string CurrentFolder()
{
    std::error_code error;
    const auto folder = std::filesystem::current_path(error);
    if (error) {
        errno = error.value();
        return {};
    }
    return Utf8ToGbk(folder.native());
}

ReadWriteFile::~ReadWriteFile()
{
    Close();
}

bool ReadWriteFile::Open(const std::string& path)
{
    Close();
    // 0600 applies only when this call creates the file; an existing one keeps its mode until the
    // step below.
    m_fd = open(GbkToUtf8(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd == -1) return false;
    struct stat info {};
    // For example 0644 has group and other bits set and is cut to 0600; the owner's bits stay.
    if (fstat(m_fd, &info) == 0 && (info.st_mode & 077) != 0) fchmod(m_fd, info.st_mode & 07700);
    return true;
}

bool ReadWriteFile::Size(std::uint64_t& size) const
{
    struct stat info {};
    if (m_fd == -1 || fstat(m_fd, &info) != 0) return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool ReadWriteFile::WriteAt(std::uint64_t offset, std::string_view bytes)
{
    // Moves the descriptor's single file position and then writes from there, so calls on one
    // object must not run at the same time.
    return m_fd != -1 && lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) != -1 && WriteAll(m_fd, bytes);
}

bool ReadWriteFile::Truncate(std::uint64_t size)
{
    // A size beyond the end extends the file with zero bytes.
    return m_fd != -1 && ftruncate(m_fd, static_cast<off_t>(size)) == 0;
}

void ReadWriteFile::Close()
{
    if (m_fd != -1) close(m_fd);
    // Makes a second Close, or the destructor after it, do nothing.
    m_fd = -1;
}
