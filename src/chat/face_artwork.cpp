#include "chat/face_artwork.h"

#include "chat/face_codes.h"
#include "common/gif_writer.h"
#include "controls/artwork.h"

#include <QPainter>

namespace {

constexpr UINT kStillFaceStripId = 138;
constexpr int kFrameDelayCentiseconds = 45;

}  // namespace

const ImageList& StillFaceImages()
{
    static const ImageList images = [] {
        const QImage strip = LoadBitmapResource(kStillFaceStripId);
        ImageList list;
        for (int i = 0; i < kFaceCodeCount; ++i)
            list.append(QPixmap::fromImage(strip.copy(i * kFaceImageSize, 0, kFaceImageSize, kFaceImageSize)));
        return list;
    }();
    return images;
}

QImage StillFaceImage(int index)
{
    if (index < 0 || index >= StillFaceImages().size()) return QImage();
    QImage image(kFaceImageSize, kFaceImageSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).drawPixmap(0, 0, StillFaceImages()[index]);
    return image;
}

std::string AnimatedFaceGif(int index)
{
    if (index < 0 || index >= kBuiltInFaceCount) return "";
    const QString path = QStringLiteral("faces/%1").arg(index);
    const QSize size(kFaceImageSize, kFaceImageSize);
    return EncodeAnimatedGif({LoadArtwork(path, size, QStringLiteral("frame1")),
                              LoadArtwork(path, size, QStringLiteral("frame2"))},
                             kFrameDelayCentiseconds);
}
