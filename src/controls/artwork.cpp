/*
 * Renders SVG files from the Qt resources into images, pixmaps and icons, and prepares images for
 * drawing by colour key or on a solid background. The resource loaders build a path from the id
 * and go through LoadArtwork, so a missing file comes out as a null image there.
 */
#include "controls/artwork.h"

#include <QPainter>
#include <QSvgRenderer>

QImage LoadArtwork(const QString& path, QSize size, const QString& element)
{
    QSvgRenderer renderer(QStringLiteral(":/res/%1.svg").arg(path));
    if (!renderer.isValid() || size.isEmpty()) return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (element.isEmpty()) renderer.render(&painter);
    else renderer.render(&painter, element, QRectF(QPointF(0, 0), size));
    return image;
}

QImage LoadBitmapResource(UINT id)
{
    // Just the low 16 bits of the id count: 0x10065 and 0x65 name the same file.
    const QString path = QStringLiteral("bitmaps/%1").arg(id & 0xFFFF);
    // This extra renderer serves to read the drawn size; LoadArtwork opens the file again to
    // render it.
    return LoadArtwork(path, QSvgRenderer(QStringLiteral(":/res/%1.svg").arg(path)).defaultSize());
}

QPixmap LoadIconResource(UINT id)
{
    const QImage image = LoadArtwork(QStringLiteral("icons/%1").arg(id & 0xFFFF), QSize(16, 16));
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QIcon LoadIconResourceSizes(UINT id)
{
    QIcon icon(LoadIconResource(id));
    icon.addPixmap(
        QPixmap::fromImage(LoadArtwork(QStringLiteral("icons/%1").arg(id & 0xFFFF), QSize(32, 32))));
    return icon;
}

QImage MaskedBitmap(const QImage& bitmap, COLORREF transparent)
{
    QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return image;
    // The alpha byte is masked off on both sides, so a pixel matches by colour whatever its
    // opacity. The unpremultiplied format above keeps the colour bytes comparable.
    const QRgb key = qRgb(GetRValue(transparent), GetGValue(transparent), GetBValue(transparent)) & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    return image;
}

QImage GetImageListBitmap(const ImageList& list, int index, COLORREF background)
{
    if (index < 0 || index >= list.size() || list.at(index).isNull()) return {};
    // RGB32 has no transparency, so the background shows through wherever the list's image is
    // transparent.
    QImage bitmap(list.at(index).size(), QImage::Format_RGB32);
    bitmap.fill(QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
    QPainter painter(&bitmap);
    painter.drawPixmap(0, 0, list.at(index));
    return bitmap;
}
