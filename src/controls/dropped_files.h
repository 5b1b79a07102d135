#pragma once
// Files and folders dropped on a user's row, gathered for sending to that user.
#include "platform/win_types.h"

#include <cstdint>
#include <string>
#include <vector>

struct BuddyRecord;

// What a file-list entry of a chat window takes from one dropped item.
struct DroppedFile {
    BOOL isFile = FALSE;     // FALSE for a folder
    std::string name;        // the bare name, GBK
    std::string path;        // the full path as dropped, GBK
    std::uint64_t size = 0;  // bytes; 0 for a folder
};

// One entry per dropped path in drop order. A path that cannot be read, that does not fit a path
// field, or that was already gathered in this drop (same bytes) is left out.
std::vector<DroppedFile> GatherDroppedFiles(const std::vector<std::string>& paths);
// The same for the local files of a drop's data.
class QMimeData;
std::vector<DroppedFile> GatherDroppedFiles(const QMimeData& data);
// The local paths (GBK) a drop's data carries, in drop order.
std::vector<std::string> DroppedLocalPaths(const QMimeData& data);

// Appends to a window's files to send those whose full path it does not list yet (exact bytes);
// returns how many were appended.
int AppendUnlistedFiles(std::vector<DroppedFile>& listed, const std::vector<DroppedFile>& files);

// The window that sends dropped files: it opens (or brings up) the user's chat window and queues
// every file whose full path that window does not list yet, sending them at once when the settings
// ask for it. The buddy panel is that window.
class DroppedFilesReceiver {
public:
    virtual void SendDroppedFiles(BuddyRecord* buddy, const std::vector<DroppedFile>& files) = 0;

protected:
    ~DroppedFilesReceiver() = default;
};
