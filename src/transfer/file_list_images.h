#pragma once
// The images of the file lists (transfer monitor, the chat window's file panel): the four images of the
// file-list strip, then the desktop's icon for each listed file's type.
#include "controls/image_list.h"

#include <string>

// Images of the strip.
constexpr int kFileImageArrow = 1;   // a file being received
constexpr int kFileImageFolder = 3;  // a folder

// The strip's four 16 x 16 images, magenta transparent.
ImageList FileListBaseImages();
// The desktop's 16 x 16 icon for the type of a file name or path (by its name alone, the file need not
// exist); a plain file's icon when the desktop has none for the type.
QPixmap FileTypeIcon(const std::string& name);
// Appends the file's icon to images and returns its index.
int AppendFileTypeIcon(ImageList& images, const std::string& name);
