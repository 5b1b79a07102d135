#pragma once
// An image list: images of one size, addressed by index.
#include <QList>
#include <QPixmap>

using ImageList = QList<QPixmap>;
