/*
 * Keeps a process-wide table of keyed paths and, on request, turns it into a snapshot of device
 * and inode pairs that a folder walk can compare against. A mutex guards the table; a snapshot is
 * a separate copy and needs no lock, so a place named after Now ran is missing from that set.
 * Nesting is decided by climbing ".." from an open descriptor and comparing identities rather than
 * path texts.
 */
#include "platform/own_places.h"

#include "platform/text_encoding.h"
#include "platform/user_folders.h"

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deeper than any real tree; a loop of ".." (none should exist) ends here.
constexpr int kMaxAncestors = 4096;

// Built on first use, so a call made during another file's static initialisation still finds it
// constructed.
std::mutex& PlacesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::string>& NamedPlaces()
{
    static std::map<std::string, std::string> places;
    return places;
}

// Calls visit with each folder from the open folder up to "/" until it returns true; true then.
template <typename Visit>
bool AnyAncestor(int folderFd, Visit visit)
{
    // Works on a duplicate, so the loop can close each descriptor it holds while the caller's
    // stays open.
    int current = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    for (int depth = 0; current >= 0 && depth < kMaxAncestors; ++depth) {
        const FileIdentity identity = IdentityOf(current);
        if (visit(identity)) {
            close(current);
            return true;
        }
        // The parent has to be opened before the child is closed, because ".." is resolved from
        // the child.
        const int parent = openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        close(current);
        current = parent;
        // "/" is its own parent.
        if (current >= 0 && IdentityOf(current) == identity) break;
    }
    // Still open here after the break at "/" or at the depth limit; negative when a parent could
    // not be opened, which also counts as no match.
    if (current >= 0) close(current);
    return false;
}

}  // namespace

FileIdentity IdentityOf(int fd)
{
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) return {};
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

void SetOwnPlace(const std::string& key, const std::string& path)
{
    const std::lock_guard<std::mutex> lock(PlacesMutex());
    if (path.empty())
        NamedPlaces().erase(key);
    else
        NamedPlaces()[key] = path;
}

OwnPlaceSet OwnPlaceSet::Now()
{
    std::vector<std::string> paths{UserConfigHome() + "/tovik"};
    {
        // The lock covers only the copying of the paths; the file system is asked after it is
        // released.
        const std::lock_guard<std::mutex> lock(PlacesMutex());
        for (const auto& [key, path] : NamedPlaces()) paths.push_back(path);
    }
    OwnPlaceSet set;
    for (const std::string& path : paths) {
        // O_PATH needs no read permission on the file itself, and a link is followed, so its
        // target's identity is what gets recorded.
        const int fd = open(GbkToUtf8(path).c_str(), O_PATH | O_CLOEXEC);
        const FileIdentity identity = IdentityOf(fd);
        if (fd >= 0) close(fd);
        // A place that does not exist yet is left out; a later Now picks it up once it does.
        if (identity != FileIdentity{}) set.m_places.emplace_back(identity, path);
    }
    return set;
}

bool OwnPlaceSet::Holds(const FileIdentity& identity) const
{
    return std::any_of(m_places.begin(), m_places.end(), [&](const auto& place) { return place.first == identity; });
}

bool OwnPlaceSet::Encloses(int folderFd) const
{
    if (m_places.empty()) return false;
    return AnyAncestor(folderFd, [this](const FileIdentity& identity) { return Holds(identity); });
}

std::vector<std::string> OwnPlaceSet::Within(int folderFd) const
{
    const FileIdentity folder = IdentityOf(folderFd);
    std::vector<std::string> within;
    for (const auto& [identity, path] : m_places) {
        std::string native = GbkToUtf8(path);
        struct stat info {};
        // A file is looked for from its folder.
        if (stat(native.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
            native = native.substr(0, std::max<std::size_t>(native.find_last_of('/'), 1));
        // For "/a/log" the climb starts at "/a"; for "/log" the max keeps one character, so it
        // starts at "/".
        const int fd = open(native.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        if (AnyAncestor(fd, [&folder](const FileIdentity& above) { return above == folder; }))
            within.push_back(path);
        close(fd);
    }
    return within;
}
