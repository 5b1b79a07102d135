/*
 * Keeps a stack of open folders, from the top one down to the innermost, and lists each as it is
 * pushed. ContainedTarget judges an entry against that stack twice: when its folder is listed, and
 * again when Enter or OpenFile takes it. OpenJudged then opens what was judged. Enter, Leave and
 * OpenFile read the back of the stack, so EnterTop has to come first.
 */
#include "platform/folder_tree_walk.h"

#include "platform/folder_descriptor.h"
#include "platform/text_encoding.h"
#include "platform/walked_item.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Non-blocking, so that a pipe among the files cannot hold the walk: it is refused as no regular file.
constexpr int kFileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

bool IsLink(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string JoinNative(const std::string& folder, const std::string& name)
{
    // folder must not be empty, which ContainedTarget checks beforehand. The root gets no second
    // slash: "/" and "a" give "/a".
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string ResolvedNative(const std::string& nativePath)
{
    // realpath allocates the buffer itself when given null, hence the free below. It fails for a
    // dangling or looping link, which gives an empty result.
    char* resolved = realpath(nativePath.c_str(), nullptr);
    if (resolved == nullptr) return {};
    std::string result = resolved;
    std::free(resolved);
    return result;
}

// An entry judged inside: a plain one relative to its folder's descriptor, a link by where it resolved
// to, with no link on the way there, so that one swapped in since leads nowhere.
int OpenJudged(int folderFd, const std::string& nativeName, DWORD attributes, const std::string& target,
               int flags)
{
    if (target.empty()) {
        errno = ELOOP;  // it leads out of the tree now
        return -1;
    }
    // flags count for a plain entry only; a link's target is opened by its whole resolved path.
    return IsLink(attributes) ? OpenResolvedForReading(Utf8ToGbk(target))
                              : openat(folderFd, nativeName.c_str(), flags);
}

// The descriptor when it is a folder's; else it is closed, and -1.
int KeptWhenFolder(int fd)
{
    struct stat info {};
    if (fd < 0 || (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))) return fd;
    close(fd);
    return -1;
}

}  // namespace

FolderTreeWalk::~FolderTreeWalk()
{
    Clear();
}

std::string FolderTreeWalk::ContainedTarget(const std::string& nativeName, DWORD attributes) const
{
    const Folder& folder = m_folders.back();
    if (folder.real.empty()) return {};
    const std::string target =
        IsLink(attributes) ? ResolvedNative(JoinNative(folder.real, nativeName)) : JoinNative(folder.real, nativeName);
    if (!LiesWithin(m_folders.front().real, target)) return {};
    // A folder already on the stack is refused, or the walk would go down forever: with /top
    // entered, a link /top/a/up to /top resolves to /top and is turned away.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        for (const Folder& entered : m_folders)
            if (entered.real == target) return {};
    return target;
}

bool FolderTreeWalk::EnterTop(int fd, const std::string& path, std::vector<std::string>& skipped)
{
    Clear();
    m_own = OwnPlaceSet::Now();
    const int folder = KeptWhenFolder(fd);
    // The top is resolved from the descriptor and not from path, so entries are judged against the
    // folder that was really opened.
    Folder top{path, "", {}, 0, folder, folder < 0 ? std::string() : ResolvedNative(DescriptorPath(folder))};
    return Push(std::move(top), skipped);
}

bool FolderTreeWalk::Enter(const FileFindData& entry, std::vector<std::string>& skipped)
{
    const Folder& parent = m_folders.back();
    const std::string native = GbkToUtf8(entry.name);
    const std::string target = ContainedTarget(native, entry.attributes);
    // A refused entry is pushed too, with fd -1 and no entries, so each Enter is matched by one
    // Leave.
    Folder child{parent.path + "/" + entry.name, parent.relative + entry.name + "/", {}, 0, -1, target};
    child.fd = OpenJudged(parent.fd, native, entry.attributes, target, kFolderFlags);
    return Push(std::move(child), skipped);
}

bool FolderTreeWalk::Push(Folder folder, std::vector<std::string>& skipped)
{
    std::vector<FileFindData> listed;
    const bool opened = folder.fd >= 0 && ListFolderAt(folder.fd, listed);
    // Saved because judging the entries below makes system calls that may overwrite errno.
    const int error = errno;
    // Pushed before its entries are judged, since ContainedTarget resolves them against the back
    // of the stack.
    m_folders.push_back(std::move(folder));
    Folder& entered = m_folders.back();
    for (FileFindData& entry : listed) {
        if (m_own.Holds(entry)) continue;
        if (ContainedTarget(GbkToUtf8(entry.name), entry.attributes).empty())
            skipped.push_back(entered.relative + entry.name);
        else
            entered.entries.push_back(std::move(entry));
    }
    errno = error;
    return opened;
}

void FolderTreeWalk::Leave()
{
    if (m_folders.back().fd >= 0) close(m_folders.back().fd);
    m_folders.pop_back();
}

void FolderTreeWalk::Clear()
{
    while (!m_folders.empty())
        Leave();
}

int FolderTreeWalk::OpenFile(FileFindData& entry) const
{
    const std::string native = GbkToUtf8(entry.name);
    const int fd =
        OpenJudged(m_folders.back().fd, native, entry.attributes, ContainedTarget(native, entry.attributes), kFileFlags);
    struct stat info {};
    // Taken from the descriptor, so the time belongs to the file opened and not to the earlier
    // listing.
    if (fd >= 0 && fstat(fd, &info) == 0) entry.lastWriteTime = info.st_mtime;
    return fd;
}
