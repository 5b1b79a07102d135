#pragma once
// An open folder, and everything done inside it relative to its descriptor: entries are named by one
// component (GBK, converted to UTF-8 here), a link is never entered or followed, and nothing depends on
// the path text by which the folder was reached. Failures return false (or a closed folder) with errno set.
#include "platform/file_system.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FileSystemSpace {
    std::uint64_t availableBytes = 0;  // what an unprivileged user may still write
    std::uint64_t totalBytes = 0;
    // Entries (inodes) an unprivileged user may still make, and all of them; 0 for both where the file
    // system does not count them.
    std::uint64_t availableEntries = 0;
    std::uint64_t totalEntries = 0;
    std::uint64_t device = 0;      // tells file systems apart
    std::uint64_t blockBytes = 0;  // the unit in which bytes are taken; 0 when unknown
};

// What a folder is, whatever its path: its device and inode, and a stamp that a folder made later with
// the same device and inode (a file system that reuses inodes, a fresh one mounted with the old device
// number) does not have: its birth time in nanoseconds, or where the file system keeps none its inode
// generation with the top bit set; 0 when neither is known.
struct FolderPin {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t stamp = 0;
    bool operator==(const FolderPin&) const = default;
};
using FolderPins = std::vector<FolderPin>;

// Whether what is there now is the pinned folder: the same device and inode, and the same stamp unless
// the pin has none (a pin stored before stamps were kept).
bool PassesPin(const FolderPin& now, const FolderPin& pinned);
// The pin of an open file or folder (an O_PATH descriptor will do); false when it cannot be read.
bool ReadPin(int fd, FolderPin& pin);

enum class FolderEntryKind { kFile, kFolder, kLink, kOther };

// What an entry itself is (a link is not followed): its size, its last write time and its pin.
struct FolderEntryInfo {
    FolderEntryKind kind = FolderEntryKind::kOther;
    std::uint64_t size = 0;
    std::int64_t lastWriteSeconds = 0;  // Unix time
    FolderPin pin;
};

class FolderDescriptor {
public:
    FolderDescriptor() = default;
    ~FolderDescriptor();
    FolderDescriptor(FolderDescriptor&& other) noexcept;
    FolderDescriptor& operator=(FolderDescriptor&& other) noexcept;
    FolderDescriptor(const FolderDescriptor&) = delete;
    FolderDescriptor& operator=(const FolderDescriptor&) = delete;

    // A folder the user named by its path; links on the way are the user's own and are followed.
    static FolderDescriptor OpenPath(const std::string& path);
    // A folder at an absolute path that was resolved earlier (no link on it then), passed through
    // component by component from "/": closed when a component is a link now, so that nothing swapped in
    // since leads elsewhere. It is reached only to name its entries (O_PATH, which needs no right to
    // read it): for OpenForReading, Enter and InfoOf, not for listing or changing it.
    static FolderDescriptor PassResolvedPath(const std::string& path);
    // PassResolvedPath recording the pin of "/" and of every folder passed, in order.
    static FolderDescriptor PinResolvedPath(const std::string& path, FolderPins& pins);
    // PassResolvedPath checking "/" and every folder passed against pins taken earlier: closed, with
    // errno ESTALE, where a folder is another than the pinned one.
    static FolderDescriptor PassPinnedPath(const std::string& path, const FolderPins& pins);

    bool IsOpen() const { return m_fd != -1; }
    // The same folder under a descriptor of its own (closed when none is left).
    FolderDescriptor Duplicate() const;
    int Descriptor() const { return m_fd; }

    bool MakeFolder(const std::string& name) const;  // fails with EEXIST when any entry has that name
    // The sub-folder of that name; a closed folder when the entry is a link or no folder.
    FolderDescriptor Enter(const std::string& name) const;
    // The folder reached through names (one component each), as Enter at every level but in one
    // step: closed (errno ELOOP) when a link stands anywhere on the way.
    FolderDescriptor EnterAll(const std::vector<std::string>& names) const;
    // A new file for writing (the descriptor, or -1), made with mode less the umask; fails with EEXIST
    // when any entry, a link too, has that name.
    int CreateFile(const std::string& name, unsigned mode = 0666) const;
    // An entry opened for reading, a file or a folder (the descriptor, or -1), never following a link;
    // non-blocking, so that a pipe cannot hold the caller.
    int OpenForReading(const std::string& name) const;
    // Fails with EEXIST when an entry named to exists.
    bool RenameWithoutReplacing(const std::string& from, const std::string& to) const;
    // Replaces an entry named to (a link there is replaced, not followed); a folder is never replaced.
    bool RenameReplacing(const std::string& from, const std::string& to) const;
    bool RemoveFile(const std::string& name) const;    // a file or a link, never what it points to
    bool RemoveFolder(const std::string& name) const;  // an empty folder

    // The kind of the entry itself (a link is not followed).
    bool KindOf(const std::string& name, FolderEntryKind& kind) const;
    bool InfoOf(const std::string& name, FolderEntryInfo& info) const;
    // The kind of each entry but "." and "..", as the entry itself is (links not followed); stop by
    // returning false from visit.
    bool VisitEntries(const std::function<bool(const std::string& name, FolderEntryKind kind)>& visit) const;

    bool SetLastWriteTime(std::int64_t unixSeconds) const;
    bool MakeReadOnly() const;
    // Gives the owner the right to change the folder again; wasReadOnly tells whether it lacked it.
    bool AllowOwnerWrites(bool& wasReadOnly) const;
    // Only the owner may list, enter or change the folder (mode 0700).
    bool MakeOwnerOnly() const;
    bool ReadSpace(FileSystemSpace& space) const;

private:
    explicit FolderDescriptor(int fd) : m_fd(fd) {}
    // PassResolvedPath asking passed(level, fd) of "/" (level 0) and of every folder passed.
    static FolderDescriptor Pass(const std::string& path, const std::function<bool(std::size_t, int)>& passed);
    void Close();

    int m_fd = -1;
};

// What lies at a resolved absolute path, opened for reading by OpenForReading in its folder reached by
// PassResolvedPath: -1 when a link lies anywhere on the path now.
int OpenResolvedForReading(const std::string& path);

// The entry found there the same way, named name; false when a link lies on the path now.
bool ReadResolvedFileInfo(const std::string& path, const std::string& name, FileFindData& out);

// The same for an open file of any kind, by its descriptor.
bool SetLastWriteTimeOf(int fd, std::int64_t unixSeconds);
bool MakeReadOnlyOf(int fd);
