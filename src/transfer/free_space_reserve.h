#pragma once
// The room a receive leaves free on the disk it writes to, so that a peer cannot fill the user's disk.
#include "platform/folder_descriptor.h"

#include <cstdint>

// The bytes a receive never takes: the smaller of 256 MB and 5 % of the file system, so that a small
// file system stays usable too.
std::uint64_t FreeSpaceReserve(std::uint64_t fileSystemBytes);

// True when more bytes still leave the reserve free.
bool LeavesReserve(const FileSystemSpace& space, std::uint64_t more);
