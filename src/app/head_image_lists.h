#pragma once
// The shared head-image lists of the application, built once at start-up (before the main window):
// image 0 the default picture, 1..84 the head icons, 85..88 group-room pictures, 89 and 90 the
// group-header markers (89 expanded, 90 collapsed). Large images are 32 x 32, small ones 16 x 16.
#include "controls/image_list.h"

void BuildHeadImageLists(ImageList& large, ImageList& small);
