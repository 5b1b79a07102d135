#pragma once
// Pictures written as Windows BMP files: the 14-byte file header, a 40-byte information header,
// the colour table and the pixel rows, bottom row first, each padded to a multiple of 4 bytes.
#include "platform/global_memory.h"
#include "platform/win_types.h"

#include <QImage>

#include <string>
#include <vector>

// The bits per pixel of files for a screen of that depth: 1, 4, 8, 16 or 24 (a 32-bit screen gives 24).
int BmpBitsForScreenDepth(int screenDepth);

// The whole BMP file of picture at bits per pixel (1, 4, 8, 16 or 24); empty for a null picture.
// 1, 4 and 8 bits use a fixed palette (black and white; the 16 standard colours; those 16, a 6x6x6
// colour cube and 24 greys) with each pixel mapped to its nearest entry; 16 bits are 5-5-5.
std::vector<BYTE> EncodeBmpFile(const QImage& picture, int bitsPerPixel);

// The whole BMP file of picture in the primary screen's depth; empty for a null picture.
std::vector<BYTE> EncodeBmpFileForScreen(const QImage& picture);

// Writes picture as a BMP file at path (GBK) in the primary screen's depth. 0 for a null picture or a
// file that cannot be written; an existing file is replaced whole or left as it was.
BOOL SaveBitmapToBmpFile(const QImage& picture, const std::string& path);

// Writes the packed device-independent bitmap held in dib (information header, colour table, rows;
// uncompressed) as a BMP file at path (GBK), and sets the block's image-size field. 0 for a null block,
// one too short for what its header describes, a compressed or inconsistent one, or a failing write.
BOOL SaveDibToBmpFile(HGLOBAL dib, const std::string& path);
