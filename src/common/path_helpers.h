#pragma once
// Splitting, joining and resolving paths. Paths are GBK; '/' is the native separator and '\' is taken as
// a separator as well. A 0x5C byte that is the trail byte of a double-byte character is never a separator.
#include "platform/file_system.h"
#include "platform/win_types.h"

#include <string>

// "C:" when the second character is ':', else empty.
std::string GetPathDrive(const std::string& path);
// Everything before the last separator ("/" for a name directly below the root); the whole path when it
// ends with a separator; empty without one. Given back with '/' when the path held any '/', else with '\'.
std::string GetPathFolder(const std::string& path);
// Everything after the last separator; the whole path without one; empty for a bare drive such as "C:".
std::string GetPathFileName(const std::string& path);
// The file name's part after its last '.'; empty when it has no dot or ends with it.
std::string GetPathExtension(const std::string& path);
// The file name without its last '.' and what follows.
std::string GetPathTitle(const std::string& path);
std::string ToForwardSlashes(const std::string& path);
std::string ToBackslashes(const std::string& path);
BOOL HasForwardSlash(const std::string& path);

// The absolute form of path against the current folder, with "." and ".." resolved and '/' separators; the
// path need not exist. A final separator is kept. False for an empty path or an unreadable current folder.
bool GetFullPathName(const std::string& path, std::string& fullPath);

// These resolve the path first (at most 1023 bytes) and write at most MAX_PATH bytes, NUL included, to out.
BOOL GetFullPathFilePart(const char* path, char* out);
int GetPathDisplayName(const char* path, char* out);
BOOL GetParentFolderPath(const char* path, char* out);
BOOL IsPathFileName(const char* path, const char* name);

// folder + '/' + name, no separator added when the folder ends with one, the name alone for an empty folder.
std::string JoinPathText(const std::string& folder, const std::string& name);
// JoinPathText written to out (MAX_PATH bytes); returns the bytes written without the NUL.
int JoinPath(char* out, const char* folder, const char* name);
// Trims trailing white space and appends '/' unless the path ends with a separator.
void AddTrailingBackslash(std::string& path);
