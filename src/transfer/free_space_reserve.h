#pragma once
// The room a receive leaves free on the disk it writes to, so that a peer cannot fill the user's disk
// with bytes, nor use up its entries with empty files and folders.
#include "platform/folder_descriptor.h"

#include <cstdint>

// The bytes a receive never takes: the smaller of 256 MB and 5 % of the file system, so that a small
// file system stays usable too.
std::uint64_t FreeSpaceReserve(std::uint64_t fileSystemBytes);

// The entries (inodes) a receive never takes: the smaller of 65,536 and 5 % of the file system's.
std::uint64_t FreeEntryReserve(std::uint64_t fileSystemEntries);

// True when more bytes and entries still leave both reserves free. A file system that does not count
// its entries has no entry reserve.
bool LeavesReserve(const FileSystemSpace& space, std::uint64_t moreBytes, std::uint64_t moreEntries = 0);
