/*
 * Supplies the pictures of the file lists: a fixed strip cut into squares, followed by icons
 * looked up by file type. Callers start from the base images and append to them, keeping the
 * returned index for the row.
 */
#include "transfer/file_list_images.h"

#include "controls/artwork.h"
#include "platform/text_encoding.h"

#include <QApplication>
#include <QIcon>
#include <QMimeDatabase>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {

constexpr int kImageSize = 16;
constexpr int kStripImages = 4;
constexpr COLORREF kTransparent = 0xff00ff;
constexpr UINT kFileListStrip = 146;

}  // namespace

ImageList FileListBaseImages()
{
    ImageList images;
    const QImage strip = MaskedBitmap(LoadBitmapResource(kFileListStrip), kTransparent);
    // Image 3 is cut from x = 48. A strip that failed to load still gives four null pixmaps, so
    // the fixed indexes hold and appended icons start at 4.
    for (int i = 0; i < kStripImages; ++i)
        images.append(strip.isNull() ? QPixmap()
                                     : QPixmap::fromImage(strip.copy(i * kImageSize, 0, kImageSize, kImageSize)));
    return images;
}

QPixmap FileTypeIcon(const std::string& name)
{
    static const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(GbkToQString(name), QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    // A theme without the type, or no theme at all: still a file's picture, never the folder's.
    if (icon.isNull()) icon = QIcon::fromTheme(u"text-x-generic"_s);
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    return icon.pixmap(kImageSize, kImageSize);
}

int AppendFileTypeIcon(ImageList& images, const std::string& name)
{
    images.append(FileTypeIcon(name));
    // Each call appends, even for a type already in the list.
    return static_cast<int>(images.size()) - 1;
}
