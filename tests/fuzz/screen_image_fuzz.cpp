// Feeds arbitrary bytes to every decoder of the screen images a viewer receives: the first byte picks
// the coding, the rest is the block as it came over the image channel.
#include "transfer/screen_image_coding.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    HGLOBAL block = GlobalAllocZeroed(size - 1);
    if (block == nullptr) return 0;
    std::copy(data + 1, data + size, GlobalLock(block));
    GlobalUnlock(block);
    GlobalFree(DecodeScreenImage(block, data[0] % 6));
    GlobalFree(block);
    return 0;
}
