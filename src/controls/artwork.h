#pragma once
// The program's own artwork (res/**/*.svg, compiled in), rendered at the size a control asks for.
#include "controls/image_list.h"
#include "platform/win_types.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// res/<path>.svg rendered at `size`, or only its element of that id filling `size`; a null image
// when there is no such file.
QImage LoadArtwork(const QString& path, QSize size, const QString& element = {});

// The bitmap of a resource id at its drawn size: res/bitmaps/<id>.svg; null when there is none.
QImage LoadBitmapResource(UINT id);

// The 16 x 16 icon of a resource id: res/icons/<id>.svg; null when the program has no such icon.
QPixmap LoadIconResource(UINT id);
// The icon of a resource id drawn small (16 x 16) and large (32 x 32), for windows and the tray.
QIcon LoadIconResourceSizes(UINT id);

// The bitmap with its pixels of the transparent colour made transparent; null when it cannot be made.
QImage MaskedBitmap(const QImage& bitmap, COLORREF transparent);

// Image index of the list drawn on the background colour, at the image's size; null when the list has
// no such image.
QImage GetImageListBitmap(const ImageList& list, int index, COLORREF background);
