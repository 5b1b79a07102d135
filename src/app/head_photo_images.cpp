// Buddies' head photos in the application's head-image lists, from the files the picture receiver
// keeps.
#include "app/head_photo_images.h"

#include "common/packed_dib.h"
#include "common/picture_files.h"
#include "media/head_photos.h"

#include <QBitmap>

namespace {

// The photo at size with the pixels of the transparent colour left out.
QPixmap HeadImageOf(const QImage& photo, int size, QRgb transparent)
{
    // Scaled before the mask is made, so that the mask has the final size. Pixels that the
    // smoothing blended away from the exact colour stay visible.
    QPixmap image = QPixmap::fromImage(photo.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    image.setMask(image.createMaskFromColor(QColor::fromRgb(transparent), Qt::MaskInColor));
    return image;
}

}  // namespace

int HeadImageSet::LoadPhoto(const CSettings* settings, const std::string& identity, DWORD* photoId)
{
    std::string path;
    const std::string workFolder = PictureWorkFolder(settings);
    const DWORD id = FindHeadPhotoFile(workFolder, kHeadPictureDigit, identity, &path);
    // Here and after a failed load *photoId stays as it was, and the 0 returned is the number of
    // the default picture.
    if (path.empty()) return 0;
    // The photo's id is part of the key, so a buddy's new photo gets an image of its own; the old
    // image stays in the lists until DropPhotos.
    const std::string key = HeadPhotoKey(identity) + "/" + std::to_string(id);
    if (const auto found = m_photos.find(key); found != m_photos.end()) {
        if (photoId != nullptr) *photoId = id;
        return found->second;
    }
    const QImage photo = LoadBitmapFile(path);
    if (photo.isNull()) return 0;
    // The size before appending is the new image's number: after the 91 built images the first
    // photo gets 91.
    const int index = static_cast<int>(m_large.size());
    m_large.append(HeadImageOf(photo, 32, qRgb(255, 255, 255)));
    m_small.append(HeadImageOf(photo, 16, qRgb(0, 0, 0)));
    m_count = static_cast<int>(m_large.size());
    m_photos[key] = index;
    if (photoId != nullptr) *photoId = id;
    return index;
}

void HeadImageSet::DropPhotos()
{
    // Emptied together with the lists, or LoadPhoto would return numbers of images that were cut
    // off.
    m_photos.clear();
    if (m_large.size() > kBuiltInHeadIcons) m_large.resize(kBuiltInHeadIcons);
    if (m_small.size() > kBuiltInHeadIcons) m_small.resize(kBuiltInHeadIcons);
    if (m_count > kBuiltInHeadIcons) m_count = kBuiltInHeadIcons;
}
