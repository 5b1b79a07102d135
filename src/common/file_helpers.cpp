#include "common/file_helpers.h"

#include "common/path_helpers.h"
#include "platform/clock.h"
#include "platform/text_encoding.h"
#include "platform/trash.h"

#include <cerrno>
#include <cstring>
#include <fnmatch.h>
#include <vector>

namespace {

// Search masks have only '*' and '?'; "*.*" means every name, dotted or not. Both sides are matched as
// UTF-8, where no byte of a character can pass for '[' or '\'; a '[' is made literal.
bool MatchesMask(const std::string& name, const std::string& mask)
{
    if (mask == "*.*") return true;
    std::string pattern;
    for (const char c : GbkToUtf8(mask))
        pattern += c == '[' ? std::string("[[]") : std::string(1, c);
    return fnmatch(pattern.c_str(), GbkToUtf8(name).c_str(), FNM_NOESCAPE) == 0;
}

bool HasWildcard(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

// The entry itself, or for a pattern in the last component the first entry of its folder that matches.
bool FindFirst(const std::string& path, FileFindData& out)
{
    if (ReadFileInfo(path, out)) return true;
    const std::string name = GetPathFileName(path);
    if (!HasWildcard(name)) return false;
    const std::string folder = GetPathFolder(path);
    std::vector<FileFindData> entries;
    if (!ListFolder(folder.empty() ? "." : folder, entries)) return false;
    for (auto& entry : entries) {
        if (MatchesMask(entry.name, name)) {
            out = std::move(entry);
            return true;
        }
    }
    errno = ENOENT;
    return false;
}

std::uint64_t FolderBytes(const std::string& folder, const std::string& topReal, BOOL recurse,
                          const std::string& pattern, DWORD startTick, DWORD limitMs)
{
    std::vector<FileFindData> entries;
    if (!ListFolder(folder, entries)) return 0;
    std::uint64_t total = 0;
    for (const auto& entry : entries) {
        if (entry.name[0] != '.' && MatchesMask(entry.name, pattern)) {
            const bool link = (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            const std::string path = JoinPathText(folder, entry.name);
            if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                // A linked file counts only when it lies inside: the sizes of files outside stay unknown.
                if (!link || LiesWithin(topReal, RealPath(path))) total += entry.size;
            } else if (recurse && !link) {
                // Linked folders are not entered: a link back up the tree would never end.
                total += FolderBytes(path, topReal, TRUE, pattern, startTick, limitMs);
            }
        }
        if (limitMs != 0 && GetTickCount() - startTick >= limitMs) return 0;
    }
    return total;
}

}  // namespace

BOOL FileExists(const std::string& path)
{
    FileFindData ignored;
    return FindFirst(path, ignored);
}

BOOL IsFolder(const std::string& path)
{
    return IsDirectory(path);
}

BOOL GetFileInfo(const std::string& path, FileFindData* out)
{
    if (out == nullptr) return FALSE;
    if (FindFirst(path, *out)) return TRUE;
    *out = FileFindData{};
    return FALSE;
}

BOOL EnsureFolderExists(const std::string& path, BOOL create)
{
    if (PathExists(path)) return TRUE;
    if (create) CreateFolder(path);
    return FALSE;
}

std::uint64_t GetFolderSize(const std::string& folder, BOOL recurse, const std::string& mask, DWORD startTick,
                            DWORD limitMs, BOOL abort)
{
    if (abort || !IsFolder(folder)) return 0;
    return FolderBytes(folder, RealPath(folder), recurse, mask.empty() ? "*.*" : mask, startTick, limitMs);
}

HGLOBAL LoadFileToGlobal(const std::string& path)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return nullptr;
    HGLOBAL block = GlobalAllocZeroed(bytes.size());
    if (block != nullptr && bytes.empty()) return block;  // an empty block has no memory to lock
    BYTE* data = GlobalLock(block);
    if (data == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

BOOL SaveGlobalToFile(HGLOBAL block, const std::string& path)
{
    if (block == nullptr) return FALSE;
    const BYTE* data = GlobalLock(block);
    const BOOL saved =
        WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(data), GlobalSize(block)));
    GlobalUnlock(block);
    return saved;
}

HGLOBAL FreeGlobalHandle(HGLOBAL block)
{
    if (block == nullptr) return nullptr;
    while (block->lockCount > 0)
        GlobalUnlock(block);
    GlobalFree(block);
    return nullptr;
}

int ShellDeleteFile(const std::string& path, BOOL permanent)
{
    if (path.empty() || path.size() >= static_cast<std::size_t>(MAX_PATH)) {
        errno = path.empty() ? ENOENT : ENAMETOOLONG;
        return errno;
    }
    const bool done = permanent ? RemovePath(path) : MoveToTrash(path);
    if (done) return 0;
    return errno != 0 ? errno : EIO;
}
