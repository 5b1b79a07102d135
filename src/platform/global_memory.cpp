/*
 * Hands out heap blocks that each own a byte vector, the handle being a plain pointer to the
 * block.
 */
#include "platform/global_memory.h"

#include <new>

HGLOBAL GlobalAllocZeroed(std::size_t size)
{
    try {
        auto* block = new GlobalBlock;
        block->bytes.assign(size, 0);
        return block;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::size_t GlobalSize(HGLOBAL block)
{
    return block ? block->bytes.size() : 0;
}

BYTE* GlobalLock(HGLOBAL block)
{
    if (block == nullptr) return nullptr;
    ++block->lockCount;
    return block->bytes.data();
}

void GlobalUnlock(HGLOBAL block)
{
    if (block != nullptr && block->lockCount > 0) --block->lockCount;
}

void GlobalFree(HGLOBAL block)
{
    // The lock count is not consulted, so pointers from GlobalLock dangle afterwards.
    delete block;
}

HGLOBAL GlobalBlockOf(const std::vector<BYTE>& bytes)
{
    HGLOBAL block = GlobalAllocZeroed(bytes.size());
    // The block already has this size, so the copy needs no further allocation.
    if (block != nullptr) block->bytes = bytes;
    return block;
}
