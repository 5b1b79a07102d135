#pragma once
// Movable memory blocks: whole files and packed bitmaps are handed between helpers as one block.
#include "platform/win_types.h"

#include <cstddef>
#include <vector>

struct GlobalBlock {
    std::vector<BYTE> bytes;
    int lockCount = 0;
};
using HGLOBAL = GlobalBlock*;

// A zero-filled block of size bytes; null when it cannot be had.
HGLOBAL GlobalAllocZeroed(std::size_t size);
std::size_t GlobalSize(HGLOBAL block);
BYTE* GlobalLock(HGLOBAL block);  // null for a null block
void GlobalUnlock(HGLOBAL block);
void GlobalFree(HGLOBAL block);
// A new block holding a copy of bytes; null when it cannot be had.
HGLOBAL GlobalBlockOf(const std::vector<BYTE>& bytes);
