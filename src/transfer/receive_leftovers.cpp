#include "transfer/receive_leftovers.h"

#include "transfer/file_receive_job.h"

#include <vector>

namespace {

// Most entries one clean-up looks at in a folder tree.
constexpr int kMaxVisitedEntries = 100000;

struct Cleanup {
    bool emptyFolders = false;
    int visited = 0;
};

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
        const bool writable = !cleanup.emptyFolders || inner.AllowOwnerWrites(wasReadOnly);
        if (writable) CleanFolder(inner, depth + 1, cleanup);
        if (cleanup.emptyFolders && !folder.RemoveFolder(name) && wasReadOnly) inner.MakeReadOnly();
    }
}

}  // namespace

bool IsPartialName(const std::string& name)
{
    const std::string suffix = kPartialSuffix;
    return name.size() > suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void RemovePartialFilesBelow(const FolderDescriptor& folder)
{
    Cleanup cleanup;
    CleanFolder(folder, 1, cleanup);
}

void RemoveUnfinishedFolder(const FolderDescriptor& parent, const std::string& name)
{
    const FolderDescriptor folder = parent.Enter(name);
    if (!folder.IsOpen()) return;
    Cleanup cleanup{true};
    bool wasReadOnly = false;
    if (folder.AllowOwnerWrites(wasReadOnly)) CleanFolder(folder, 1, cleanup);
    if (!parent.RemoveFolder(name) && wasReadOnly) folder.MakeReadOnly();
}
