#pragma once
// Bitmaps of our own artwork by resource number: res/<folder>/<number>.svg (or .png), compiled in.
#include <QImage>

#include "platform/win_types.h"

// The bitmap at its drawn size; a null image when there is no artwork of that number.
QImage LoadBitmapResource(UINT id);
