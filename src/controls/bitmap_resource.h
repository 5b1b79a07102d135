#pragma once
// Bitmaps of our own artwork by resource number: res/<folder>/<number>.svg (or .png), compiled in.
#include "platform/win_types.h"

#include <QImage>

// The bitmap at its drawn size; a null image when there is no artwork of that number.
QImage LoadBitmapResource(UINT id);
