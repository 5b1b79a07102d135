#pragma once
// The folder of pictures received from peers ("RecvFace" under <work folder>/tovik): each file is
// written whole under a name of one component, made relative to the folder's descriptor without
// following links, readable by the owner only (0600, the folders 0700). What peers can fill is kept
// within a count and a byte total, the oldest files removed first; files older than the age limit go
// when the folder is first opened.
#include "platform/folder_descriptor.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

struct ReceivedPictureLimits {
    std::size_t files = 2000;
    std::uint64_t bytes = 100ull << 20;
    int maxAgeDays = 30;
};

class ReceivedPictureFolder {
public:
    explicit ReceivedPictureFolder(ReceivedPictureLimits limits = {}) : m_limits(limits) {}

    // Opens (making it when missing) the folder below workFolder and removes what is past the limits;
    // a folder opened before for the same work folder is kept.
    bool Open(const std::string& workFolder);
    // Writes a new file; an existing one of that name stays as it was (and counts as stored). Older
    // files go until the new one fits the limits.
    bool Store(const std::string& name, std::string_view bytes);

    std::size_t FileCount() const { return m_files.size(); }
    std::uint64_t ByteCount() const { return m_bytes; }

private:
    struct StoredFile {
        std::string name;
        std::uint64_t size = 0;
        std::int64_t lastWriteSeconds = 0;
    };
    void ReadFolder();
    void RemoveOldest();
    bool WriteNew(const std::string& temp, std::string_view bytes) const;

    ReceivedPictureLimits m_limits;
    std::string m_workFolder;
    FolderDescriptor m_folder;
    std::deque<StoredFile> m_files;  // oldest first
    std::uint64_t m_bytes = 0;
};
