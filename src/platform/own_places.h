#pragma once
// The program's own files and folders (settings, keys, data, chat log, runtime files), which no share
// and no folder stream ever hands to a peer, whatever folder holds them. They are named by path (GBK)
// and told by device and inode, looked up anew for each walk, so that no other path (a link, a bind
// mount, a name that differs only in form) reaches them.
#include "platform/file_system.h"

#include <compare>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// What the open descriptor is; a zero identity when it cannot be read.
FileIdentity IdentityOf(int fd);

// Names one of the program's own places under a key (the chat log, the data folder, ...): a later call
// with the same key replaces it, an empty path takes it back. The user's configuration folder
// ($XDG_CONFIG_HOME/tovik, the keys in it) is always one.
void SetOwnPlace(const std::string& key, const std::string& path);

// The own places as they are now.
class OwnPlaceSet {
public:
    static OwnPlaceSet Now();

    bool Holds(const FileIdentity& identity) const;
    bool Holds(const FileFindData& entry) const { return Holds(FileIdentity{entry.device, entry.inode}); }
    // True when the open folder is an own place or lies inside one (its folders followed up to "/").
    bool Encloses(int folderFd) const;
    // The paths of the own places that lie inside the open folder (or are it).
    std::vector<std::string> Within(int folderFd) const;

private:
    std::vector<std::pair<FileIdentity, std::string>> m_places;
};
