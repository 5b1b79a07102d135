#pragma once
// Files and folders on GBK paths. Linux names are UTF-8: every path is converted here and nowhere else.
// Failures return false (or an empty result) and leave the reason in errno (GetLastError).
#include "platform/win_types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The size of the program's fixed path fields, terminating NUL included.
constexpr int MAX_PATH = 260;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;  // the owner may not write it
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;    // its name starts with "."
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;          // a plain file: no other attribute applies
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;  // the entry is a symbolic link

// One directory entry: what a folder listing or a look-up of a path gives.
struct FileFindData {
    DWORD attributes = 0;
    std::int64_t creationTime = 0;  // seconds since 1970 (UTC); the change time where no birth time is kept
    std::int64_t lastAccessTime = 0;
    std::int64_t lastWriteTime = 0;
    std::int64_t lastWriteNanoseconds = 0;  // within lastWriteTime's second: tells changes apart within it
    std::uint64_t size = 0;  // 0 for folders
    std::string name;        // the entry's own name, GBK
    std::uint64_t device = 0;  // of what it is (a link: of what it leads to), so that it can be told by identity
    std::uint64_t inode = 0;
};

// True when an entry of that name exists (a link counts even when its target is gone).
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);

// The path with every link, "." and ".." resolved (realpath); empty when it does not exist.
std::string RealPath(const std::string& path);
// True when path is the folder itself or lies below it; both resolved and in the same encoding.
bool LiesWithin(const std::string& folder, const std::string& path);

// The entry at path, links followed; name is the path's last component.
bool ReadFileInfo(const std::string& path, FileFindData& out);
// The same for an open file or folder, which is given that name.
bool ReadFileInfoOf(int fd, const std::string& name, FileFindData& out);

// The entries of a folder without "." and "..", sorted by name.
bool ListFolder(const std::string& folder, std::vector<FileFindData>& entries);
// The same for a folder open as a descriptor, which stays open.
bool ListFolderAt(int folderFd, std::vector<FileFindData>& entries);

bool CreateFolder(const std::string& path);      // the last level only; its parent must exist
bool CreateFolderTree(const std::string& path);  // every missing level; true when the folder exists after
bool RemovePath(const std::string& path);        // a file, a link (not its target) or a whole folder tree

bool ReadWholeFile(const std::string& path, std::string& bytes);

// Replaces the file in one step: a crash or failure leaves either the old or the new contents, never
// a mix. An existing file keeps its permissions.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);
// The same for a file only the user may read or write (0600, also when it existed with another mode);
// no other user can read it at any moment.
bool WritePrivateFileAtomically(const std::string& path, std::string_view bytes);
// The same with the contents given as pieces written one after the other, so a large file is never
// gathered in memory first.
bool WritePrivateFileAtomically(const std::string& path, const std::vector<std::string_view>& pieces);

// Removes the temporary files that the atomic writes above left in folder when the program was killed
// before their rename (its own names only; links and folders stay). For start-up, while no save of
// this run is under way.
void RemoveStaleTempFiles(const std::string& folder);

bool SetLastWriteTime(const std::string& path, std::int64_t unixSeconds);

// The process's current folder; empty when it cannot be read.
std::string CurrentFolder();

// A file kept open for reading and writing in place: created when missing, never truncated by opening,
// closed when the object goes. It holds the user's own records, so only the user may read or write it:
// opening takes any access of group and others away.
class ReadWriteFile {
public:
    ReadWriteFile() = default;
    ~ReadWriteFile();
    ReadWriteFile(const ReadWriteFile&) = delete;
    ReadWriteFile& operator=(const ReadWriteFile&) = delete;

    bool Open(const std::string& path);
    bool Size(std::uint64_t& size) const;
    // Writes every byte at offset, or fails (a part may have reached the file).
    bool WriteAt(std::uint64_t offset, std::string_view bytes);
    bool Truncate(std::uint64_t size);
    void Close();

private:
    int m_fd = -1;
};
