/*
 * Looks through the folders below the resource root and loads the first file with that number.
 */
#include "controls/bitmap_resource.h"

#include <QDirIterator>

QImage LoadBitmapResource(UINT id)
{
    const QString number = QString::number(id);
    QDirIterator entries(":/res", {number + ".svg", number + ".png"}, QDir::Files,
                         QDirIterator::Subdirectories);
    return entries.hasNext() ? QImage(entries.next()) : QImage();
}
