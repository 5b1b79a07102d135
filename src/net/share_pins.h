#pragma once
// The pins of the user's shares, stored in a file beside the settings file: for each shared path, the
// device and inode of "/" and of every folder down to the folder holding the shared item, taken when the
// user added it. Entries "<path>::<device>.<inode>/<device>.<inode>..." joined by "||"; paths are GBK.
#include "platform/folder_descriptor.h"

#include <map>
#include <string>

using StoredSharePins = std::map<std::string, FolderPins>;

StoredSharePins ParseSharePins(const std::string& stored);
std::string JoinSharePins(const StoredSharePins& pins);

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

// Pins the folders of a share's place from "/": false (errno ELOOP or ENOTDIR for a link on the way,
// ENOENT) when that cannot be done without following a link.
bool PinShare(const std::string& path, FolderPins& pins);
