#pragma once
// Packed device-independent bitmaps: a BMP file without its 14-byte file header (information header,
// colour table, pixel rows), the form in which pictures are handed between programs.
#include "platform/global_memory.h"

#include <QImage>

#include <string>

// A packed DIB of the picture at bitCount bits per pixel (24 for what the chat windows hand on);
// null for a null picture.
HGLOBAL BitmapToDib(const QImage& picture, int bitCount);

// The pixel rows of a plain 24-bit packed DIB, bottom-up without a colour table, as a screen is
// captured: 3 bytes a pixel, blue first, each row padded to four bytes.
struct Dib24Rows {
    int width = 0, height = 0;
    std::size_t stride = 0;
    const BYTE* pixels = nullptr;  // the bottom row first
    const BYTE* RowFromTop(int y) const { return pixels + stride * static_cast<std::size_t>(height - 1 - y); }
};
// False for any other kind of DIB and for a block too short for its rows.
bool PlainDib24Rows(const BYTE* dib, std::size_t size, Dib24Rows* rows);

// The picture a packed DIB holds; a null image for a null, short or damaged block.
QImage DibToBitmap(HGLOBAL dib);

// A BMP file as a picture; a null image for files of other kinds and on failure.
QImage LoadBitmapFile(const std::string& path);
// A JPEG file as a picture; a null image for files of other kinds, too large pictures and on failure.
QImage LoadJpegFile(const std::string& path);
// A still picture file of any kind the program reads: BMP and JPEG by its extension, the others (PNG
// and what else the image readers know) by their contents, at most as many pixels as a JPEG; a null
// image when it is no such picture.
QImage LoadStillPictureFile(const std::string& path);
// A picture file of any kind the image readers know, by its contents; a null image beyond maxPixels.
QImage ReadPictureFile(const std::string& path, qint64 maxPixels);
// The filter patterns of the kinds LoadStillPictureFile reads beyond BMP, JPG and GIF ("*.png;*.tif…").
std::string OtherPictureFilePatterns();
