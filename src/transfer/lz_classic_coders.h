#pragma once
// The classic LZSS and LZARI coders over whole blocks. LZSS: groups of eight items behind a flag byte
// (bit set: a literal; clear: a 12-bit ring position and a length of 3 to 18), no header. LZARI: the
// uncoded length (32-bit little-endian), then matches of up to 60 bytes and literals coded by an
// adaptive arithmetic coder. Each call starts from a fresh state. Every function returns a new block
// holding exactly the result, or null for an empty input or when memory runs out.
#include "platform/global_memory.h"

class CLzssCoder {
public:
    HGLOBAL Encode(const BYTE* in, int length);
    HGLOBAL Decode(const BYTE* in, int length);
};

// The most any decoder of screen images gives: a picture from a peer beyond it is refused before
// memory is taken for it (far above the largest desktop's).
constexpr std::size_t kMaxDecodedImage = 256u << 20;

class CLzariCoder {
public:
    // The decoder refuses a header that announces more than this.
    static constexpr UINT kMaxDecoded = kMaxDecodedImage;

    HGLOBAL Encode(const BYTE* in, int length);
    HGLOBAL Decode(const BYTE* in, int length);
};
