/*
 * Turns the paths of a drop into file records and merges such records into an existing list. The
 * drop's data is first reduced to local paths, then each path is looked up on disk, and what fails
 * the lookup is skipped without an error. Both steps that weed out duplicates compare full paths
 * byte by byte, so two spellings of one path count as two files.
 */
#include "controls/dropped_files.h"

#include "platform/file_system.h"
#include "platform/text_encoding.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>

std::vector<DroppedFile> GatherDroppedFiles(const std::vector<std::string>& paths)
{
    std::vector<DroppedFile> files;
    for (const std::string& path : paths) {
        // A longer path would have to be cut, and a cut path names another file.
        if (path.empty() || path.size() >= static_cast<std::size_t>(MAX_PATH)) continue;
        FileFindData info;
        if (!ReadFileInfo(path, info)) continue;
        const bool seen = std::any_of(files.begin(), files.end(),
                                      [&](const DroppedFile& file) { return file.path == path; });
        if (seen) continue;
        DroppedFile file;
        file.isFile = (info.attributes & FILE_ATTRIBUTE_DIRECTORY) ? FALSE : TRUE;
        file.name = info.name;
        file.path = path;
        file.size = file.isFile ? info.size : 0;
        files.push_back(std::move(file));
    }
    return files;
}

std::vector<std::string> DroppedLocalPaths(const QMimeData& data)
{
    std::vector<std::string> paths;
    // Web addresses and other remote URLs have no path on this machine and are passed over.
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) paths.push_back(QStringToGbk(url.toLocalFile()));
    return paths;
}

std::vector<DroppedFile> GatherDroppedFiles(const QMimeData& data)
{
    return GatherDroppedFiles(DroppedLocalPaths(data));
}

int AppendUnlistedFiles(std::vector<DroppedFile>& listed, const std::vector<DroppedFile>& files)
{
    int appended = 0;
    for (const DroppedFile& file : files) {
        // The search covers entries appended earlier in this loop, so a path repeated within files
        // is added once.
        const bool known = std::any_of(listed.begin(), listed.end(),
                                       [&](const DroppedFile& queued) { return queued.path == file.path; });
        if (known) continue;
        listed.push_back(file);
        ++appended;
    }
    return appended;
}
