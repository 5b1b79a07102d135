#pragma once
// JPEG coding in memory over libjpeg, for pictures held as RGB buffers (3 bytes a pixel, red first,
// rows top to bottom, no filler). A library error ends the call with a failure instead of the program.
#include "platform/win_types.h"

#include <cstdint>
#include <vector>

// Codes the width x height RGB buffer (grey when colour is FALSE) at quality into out, which holds
// *size bytes; *size becomes the bytes produced. FALSE on a library error, an empty picture, or when
// the result does not fit (then *size is what it would have needed).
BOOL RgbToJpegMemory(const BYTE* rgb, BYTE* out, UINT width, UINT height, BOOL colour, int quality,
                     DWORD* size);

// As RgbToJpegMemory in colour, for height rows of width pixels of 3 bytes, blue first, given one by one
// from the top: a bottom-up bitmap is coded where it lies.
BOOL BgrRowsToJpegMemory(const BYTE* const* rows, BYTE* out, UINT width, UINT height, int quality, DWORD* size);

// The largest picture decoded unless a caller asks for less.
inline constexpr std::uint64_t kMaxJpegPixels = 64ull << 20;

// The RGB buffer of the JPEG data (a grey picture is expanded to three bytes a pixel); empty, with
// width and height 0, when the data are not a JPEG picture it can decode or it has more than
// maxPixels pixels (refused before they are allocated).
std::vector<BYTE> JpegMemoryToRgb(const BYTE* data, DWORD size, UINT* width, UINT* height,
                                  std::uint64_t maxPixels = kMaxJpegPixels);
