#pragma once
// The codings of a captured desktop on the remote-assistance image channel, chosen by the viewer's
// compression number. Each function takes a block and returns a new one (null on an empty input, a
// failure or when memory runs out); the caller keeps and frees its input.
#include "common/jpeg_memory.h"
#include "platform/global_memory.h"

#include <cstddef>
#include <vector>

enum ScreenCompression : UINT {
    kScreenRaw = 0,    // and every value outside 1-5
    kScreenLz = 1,     // 64 KiB chunks, each "plainLength, storedLength (u16 LE), data"
    kScreenLzw = 2,
    kScreenJpeg = 3,   // colour, quality 100
    kScreenLzss = 4,
    kScreenLzari = 5
};

class CLzStreamCompressor;

constexpr std::size_t kScreenLzChunk = 65536;
// Codes size bytes (at most kScreenLzChunk) as one chunk of an LZ block, its header first, onto out.
void AppendLzChunk(CLzStreamCompressor& compressor, const BYTE* bytes, std::size_t size, std::vector<BYTE>& out);

HGLOBAL LzCompressGlobal(HGLOBAL block);
HGLOBAL LzDecompressGlobal(HGLOBAL block);
HGLOBAL LzwCompressGlobal(HGLOBAL block);
HGLOBAL LzwDecompressGlobal(HGLOBAL block);
HGLOBAL JpegCompressGlobal(HGLOBAL dibBlock);
// A 24-bit packed bitmap; null for a picture of more than maxPixels pixels.
HGLOBAL JpegDecompressGlobal(HGLOBAL jpegBlock, std::uint64_t maxPixels = kMaxJpegPixels);
HGLOBAL LzssCompressGlobal(HGLOBAL block);
HGLOBAL LzssDecompressGlobal(HGLOBAL block);
HGLOBAL LzariCompressGlobal(HGLOBAL block);
HGLOBAL LzariDecompressGlobal(HGLOBAL block);

// The coding that compression number asks for, applied to the packed bitmap; for a number outside
// 1-5 a copy of it.
HGLOBAL EncodeScreenImage(HGLOBAL dib, UINT compression);
// The packed bitmap back from a block coded with that number; a JPEG picture of more than maxPixels
// pixels is refused before it is decoded.
HGLOBAL DecodeScreenImage(HGLOBAL block, UINT compression, std::uint64_t maxPixels = kMaxJpegPixels);
