#pragma once
// The desktop's recycle bin: the freedesktop.org trash in the user's data folder.
#include <string>

// Moves the file or folder into $XDG_DATA_HOME/Trash/files under a unique name and records where it
// came from in Trash/info/<name>.trashinfo. Fails (nothing moved) when the object lies on another
// file system than the trash.
bool MoveToTrash(const std::string& path);
