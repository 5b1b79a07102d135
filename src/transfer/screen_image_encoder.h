#pragma once
// Codes the pictures of one remote-assistance image channel, one after the other. Most of a desktop
// stays as it was between two pictures: a picture equal to the last one in the same coding is not
// coded again, and an LZ picture codes anew only the 64 KiB chunks that changed. The blocks are the
// ones EncodeScreenImage gives, byte for byte where a chunk or picture is coded.
#include "platform/global_memory.h"
#include "transfer/stream_compressors.h"

#include <vector>

class CScreenImageEncoder {
public:
    // A new block of the packed bitmap in that compression; null as EncodeScreenImage gives it.
    HGLOBAL Encode(HGLOBAL dib, UINT compression);

private:
    HGLOBAL EncodeLz(const BYTE* bytes, std::size_t size);
    void Forget();

    UINT m_compression = 0;
    std::vector<BYTE> m_picture;              // the last picture coded
    std::vector<BYTE> m_coded;                // its block
    std::vector<std::size_t> m_chunkEnds;     // LZ: where each chunk's coding ends in m_coded
    CLzStreamCompressor m_lz;
};
