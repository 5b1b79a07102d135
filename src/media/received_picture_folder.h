#pragma once
// The folder of pictures received from peers ("RecvFace" under <work folder>/tovik): each file is
// written whole under a name of one component, made relative to the folder's descriptor without
// following links, readable by the owner only (0600, the folders 0700). Each file is charged to its
// sender by class in count and bytes (media/held_files.h): a stranger's picture never removes one a
// marked host sent in this run. Files older than the age limit go when the folder is first opened.
#include "media/held_files.h"
#include "platform/folder_descriptor.h"

#include <cstdint>
#include <string>
#include <string_view>

struct ReceivedPictureLimits {
    HeldFileBounds bounds{
        .files = {.perAddress = 250, .strangers = 250, .inAll = 2000, .forMarked = 500, .oldestGivesWay = true},
        // One address's room takes a screen-sized picture as a bitmap.
        .bytes = {.perAddress = std::size_t{32} << 20,
                  .strangers = std::size_t{32} << 20,
                  .inAll = std::size_t{100} << 20,
                  .forMarked = std::size_t{25} << 20,
                  .oldestGivesWay = true}};
    int maxAgeDays = 30;
};

class ReceivedPictureFolder {
public:
    explicit ReceivedPictureFolder(ReceivedPictureLimits limits = {}) : m_limits(limits), m_held(limits.bounds) {}

    // Opens (making it when missing) the folder below workFolder and removes what is past the limits;
    // a folder opened before for the same work folder is kept.
    bool Open(const std::string& workFolder);
    // Writes a new file charged to the sender at address in its class; an existing one of that name
    // stays as it was (and counts as stored). What makes way for it is removed; false when the file
    // finds no room or cannot be written.
    bool Store(const std::string& name, std::string_view bytes, DWORD address, SourceClass sourceClass);

    std::size_t FileCount() const { return m_held.FileCount(); }
    std::uint64_t ByteCount() const { return m_held.ByteCount(); }
    // The pictures that made way or found no room since the last call, with their senders.
    SourceDrops TakeDrops() { return m_held.TakeDrops(); }

private:
    void ReadFolder();
    void Remove(const std::vector<std::string>& names) const;
    bool WriteNew(const std::string& temp, std::string_view bytes) const;

    ReceivedPictureLimits m_limits;
    std::string m_workFolder;
    FolderDescriptor m_folder;
    HeldFiles m_held;
};
