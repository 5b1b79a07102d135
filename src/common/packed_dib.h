#pragma once
// Packed device-independent bitmaps: a BMP file without its 14-byte file header (information header,
// colour table, pixel rows), the form in which pictures are handed between programs.
#include "platform/global_memory.h"

#include <QImage>

#include <string>

// A packed DIB of the picture at bitCount bits per pixel (24 for what the chat windows hand on);
// null for a null picture.
HGLOBAL BitmapToDib(const QImage& picture, int bitCount);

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
// The filter patterns of the kinds LoadStillPictureFile reads beyond BMP, JPG and GIF ("*.png;*.tif…").
std::string OtherPictureFilePatterns();
