#include "transfer/receive_leftovers.h"

#include "transfer/file_receive_job.h"

#include <mutex>
#include <vector>

namespace {

// Most entries one clean-up looks at in a folder tree.
constexpr int kMaxVisitedEntries = 100000;

struct Cleanup {
    int visited = 0;
    DWORD removedFolders = 0;
};

// A clean-up holds a descriptor for each level it is in: one at a time keeps the descriptors of all of
// them bounded, however many receives end together.
std::mutex g_oneCleanup;

// Removes the empty folder name of parent; a folder that stays and was read-only becomes so again.
void RemoveIfEmpty(const FolderDescriptor& parent, const std::string& name, const FolderDescriptor& folder,
                   bool wasReadOnly, Cleanup& cleanup)
{
    if (parent.RemoveFolder(name))
        ++cleanup.removedFolders;
    else if (wasReadOnly)
        folder.MakeReadOnly();
}

void CleanFolder(const FolderDescriptor& folder, std::size_t depth, Cleanup& cleanup)
{
    std::vector<std::string> partials;
    std::vector<std::string> folders;
    folder.VisitEntries([&](const std::string& name, FolderEntryKind kind) {
        if (kind == FolderEntryKind::kFile && IsPartialName(name)) partials.push_back(name);
        if (kind == FolderEntryKind::kFolder) folders.push_back(name);
        return ++cleanup.visited < kMaxVisitedEntries;
    });
    for (const std::string& name : partials)
        folder.RemoveFile(name);
    if (depth >= kMaxReceivedFolderDepth) return;
    for (const std::string& name : folders) {
        const FolderDescriptor inner = folder.Enter(name);
        if (!inner.IsOpen() || cleanup.visited >= kMaxVisitedEntries) continue;
        // A folder the stream made read-only is opened up for its own clean-up and closed again if it stays.
        bool wasReadOnly = false;
        if (inner.AllowOwnerWrites(wasReadOnly)) CleanFolder(inner, depth + 1, cleanup);
        RemoveIfEmpty(folder, name, inner, wasReadOnly, cleanup);
    }
}

}  // namespace

bool IsPartialName(const std::string& name)
{
    const std::string suffix = kPartialSuffix;
    return name.size() > suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

DWORD RemoveUnfinishedFolder(const FolderDescriptor& parent, const std::string& name)
{
    const std::lock_guard one(g_oneCleanup);
    const FolderDescriptor folder = parent.Enter(name);
    if (!folder.IsOpen()) return 0;
    Cleanup cleanup;
    bool wasReadOnly = false;
    if (folder.AllowOwnerWrites(wasReadOnly)) CleanFolder(folder, 1, cleanup);
    RemoveIfEmpty(parent, name, folder, wasReadOnly, cleanup);
    return cleanup.removedFolders;
}

void RemoveEmptyFoldersAlong(const FolderDescriptor& parent, const std::vector<std::string>& names)
{
    std::vector<FolderDescriptor> entered;
    for (const std::string& name : names) {
        FolderDescriptor folder = (entered.empty() ? parent : entered.back()).Enter(name);
        if (!folder.IsOpen()) break;
        entered.push_back(std::move(folder));
    }
    // A folder that holds anything is not removed, nor then any folder around it.
    for (std::size_t level = entered.size(); level-- > 0;)
        if (!(level == 0 ? parent : entered[level - 1]).RemoveFolder(names[level])) break;
}
