#include "transfer/file_list_images.h"

#include "controls/artwork.h"
#include "platform/text_encoding.h"

#include <QIcon>
#include <QMimeDatabase>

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
    return icon.isNull() ? QPixmap() : icon.pixmap(kImageSize, kImageSize);
}

int AppendFileTypeIcon(ImageList& images, const std::string& name)
{
    const QPixmap icon = FileTypeIcon(name);
    if (icon.isNull()) return kFileImageFolder;
    images.append(icon);
    return static_cast<int>(images.size()) - 1;
}
