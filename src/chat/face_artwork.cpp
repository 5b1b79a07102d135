/*
 * Produces the pictures of the built-in faces: still ones are cut from a resource strip that is
 * loaded once, animated ones are encoded as a GIF from two artwork frames. The accepted ranges
 * differ, because indexes 96 to 98 have a still image but no animation.
 */
#include "chat/face_artwork.h"

#include "chat/face_codes.h"
#include "common/gif_writer.h"
#include "controls/artwork.h"

#include <QPainter>

namespace {

constexpr UINT kStillFaceStripId = 138;
constexpr int kFrameDelayCentiseconds = 45;

}  // namespace

QImage StillFaceImage(int index)
{
    // Rendered once; an image, not a pixmap, so that it may outlive the application object.
    static const QImage strip = LoadBitmapResource(kStillFaceStripId);
    if (index < 0 || index >= kFaceCodeCount || strip.isNull()) return QImage();
    QImage image(kFaceImageSize, kFaceImageSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The target starts uninitialised, so the white fill must come first. Face 3 is copied from x
    // = 60.
    QPainter(&image).drawImage(QPoint(0, 0), strip, QRect(index * kFaceImageSize, 0, kFaceImageSize, kFaceImageSize));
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
