#pragma once
// The pins of the user's shares, stored in a file beside the settings file: for each shared path, the
// device, inode and stamp (birth time or inode generation, see FolderPin) of "/" and of every folder
// down to the folder holding the shared item, and of the shared item itself when it is a folder, taken
// when the user added it. A shared file's own inode is not kept: editors save by writing a new file in
// its place. Entries "<path>::<device>.<inode>.<stamp>/..." joined by "||" after the entry "::folders",
// which tells a file from before shared folders were pinned themselves (earlier programs skip it); paths
// are GBK. A pin stored before stamps were kept ("<device>.<inode>") still loads, without a stamp.
#include "platform/folder_descriptor.h"

#include <map>
#include <optional>
#include <string>

using StoredSharePins = std::map<std::string, FolderPins>;

StoredSharePins ParseSharePins(const std::string& stored);
std::string JoinSharePins(const StoredSharePins& pins);
// False for pins stored before shared folders were pinned themselves: those end at the folder holding
// each share.
bool PinsHoldSharedFolders(const std::string& stored);

// The pins stored beside the settings file at settingsPath; none when that is empty or holds none.
std::string ReadSharePins(const std::string& settingsPath);
// Stores them there, so that a crash leaves the old or the new file.
bool WriteSharePins(const std::string& settingsPath, const std::string& pins);

// Where a stored share lies: the folder holding it and its own name. The folder is empty for the root
// folder or a path that is not absolute: such a share has no place that can be pinned.
struct SharePlace {
    std::string folder;
    std::string name;
};
SharePlace PlaceOfShare(const std::string& path);

// A share's pins parted: those of the folders of its place, and the shared folder's own (none for a
// shared file).
struct SharePins {
    FolderPins place;
    std::optional<FolderPin> item;
};
SharePins PartSharePins(const std::string& path, const FolderPins& pins);

// Pins the folders of a share's place from "/", and the shared item when it is a folder: false (errno
// ELOOP or ENOTDIR for a link on the way, ENOENT) when that cannot be done without following a link.
bool PinShare(const std::string& path, FolderPins& pins);
// Adds the shared folder's own pin to pins stored before shared folders were pinned, when its place
// still passes them; pins of a shared file, or of a place that no longer passes, stay as they are.
void PinSharedFolder(const std::string& path, FolderPins& pins);
// Gives pins stored without stamps those of the folders that pass them now (by device and inode), so
// that from then on a folder that reuses an inode is refused; pins that no longer pass stay as they are.
void StampPins(const std::string& path, FolderPins& pins);
