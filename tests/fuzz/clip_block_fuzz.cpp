// Feeds arbitrary bytes to the reader of the program's own clipboard block, as any program can put
// them on the clipboard, and every picture it accepts to the DIB decoder.
#include "chat/clip_block.h"
#include "common/packed_dib.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ClipBlock block;
    if (!DecodeClipBlock(std::string_view(reinterpret_cast<const char*>(data), size), block)) return 0;
    // What was read came from the block: it never adds up to more than the block.
    std::size_t total = 8 + block.text.size();
    for (const ClipItem& item : block.items) total += 8 + item.dib.size();
    if (total > size + 1) __builtin_trap();
    for (const ClipItem& item : block.items) {
        HGLOBAL dib = GlobalAllocZeroed(item.dib.size());
        if (dib == nullptr) continue;
        std::copy(item.dib.begin(), item.dib.end(), GlobalLock(dib));
        GlobalUnlock(dib);
        DibToBitmap(dib);
        GlobalFree(dib);
    }
    return 0;
}
