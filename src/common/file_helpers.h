#pragma once
// Testing, reading, writing, sizing and deleting files and folders on GBK paths.
#include "platform/file_system.h"
#include "platform/global_memory.h"
#include "platform/win_types.h"

#include <cstdint>
#include <string>

// A file or folder of that name exists; '*' and '?' in the last component match as a search does.
BOOL FileExists(const std::string& path);
BOOL IsFolder(const std::string& path);

// The directory entry of the path (the first match for a pattern); the record is zeroed on failure.
BOOL GetFileInfo(const std::string& path, FileFindData* out);

// TRUE when the path named an existing folder or file before the call; with create, a missing last
// level is then created (the result still tells the state before).
BOOL EnsureFolderExists(const std::string& path, BOOL create);

// The bytes of the files in folder whose names match mask ("*.*" when empty; names beginning with '.'
// are left out), with its subfolders when recurse is set. A linked file counts only when it lies inside
// folder; a linked folder is not entered. 0 for no folder, for abort, and for a walk
// that has not finished when GetTickCount() - startTick reaches limitMs (0 is no limit): a total is
// never partial.
std::uint64_t GetFolderSize(const std::string& folder, BOOL recurse, const std::string& mask, DWORD startTick,
                            DWORD limitMs, BOOL abort = FALSE);

// The whole file in a new zero-filled block; null when it cannot be read.
HGLOBAL LoadFileToGlobal(const std::string& path);
// Writes every byte of the block to the file, replacing it in one step; FALSE for a null block or failure.
BOOL SaveGlobalToFile(HGLOBAL block, const std::string& path);
// Unlocks the block as often as it is locked and frees it; always gives null.
HGLOBAL FreeGlobalHandle(HGLOBAL block);

// Deletes a file or folder without asking: to the trash, or for good (a whole tree) when permanent.
// 0 on success, else the system error. Paths that do not fit MAX_PATH are refused, never cut.
int ShellDeleteFile(const std::string& path, BOOL permanent);
