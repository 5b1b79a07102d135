// Buddies' head photos in the application's head-image lists, and the personal pictures the chat
// windows show, both from the files the picture receiver keeps.
#include "common/packed_dib.h"
#include "common/picture_files.h"
#include "app/messenger_app.h"
#include "media/head_photos.h"

#include <QBitmap>

namespace {

// The photo at size with the pixels of the transparent colour left out.
QPixmap HeadImageOf(const QImage& photo, int size, QRgb transparent)
{
    QPixmap image = QPixmap::fromImage(photo.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    image.setMask(image.createMaskFromColor(QColor::fromRgb(transparent), Qt::MaskInColor));
    return image;
}

}  // namespace

int CMessengerApp::LoadHeadPhoto(const std::string& identity, DWORD* photoId)
{
    std::string path;
    const std::string workFolder = PictureWorkFolder(m_pSettings);
    const DWORD id = FindHeadPhotoFile(workFolder, kHeadPictureDigit, identity, &path);
    if (path.empty()) return 0;
    const std::string key = HeadPhotoKey(identity) + "/" + std::to_string(id);
    if (const auto found = m_headPhotoImages.find(key); found != m_headPhotoImages.end()) {
        if (photoId != nullptr) *photoId = id;
        return found->second;
    }
    const QImage photo = LoadBitmapFile(path);
    if (photo.isNull()) return 0;
    const int index = static_cast<int>(m_imageListLarge.size());
    m_imageListLarge.append(HeadImageOf(photo, 32, qRgb(255, 255, 255)));
    m_imageListSmall.append(HeadImageOf(photo, 16, qRgb(0, 0, 0)));
    m_nHeadIconCount = static_cast<int>(m_imageListLarge.size());
    m_headPhotoImages[key] = index;
    if (photoId != nullptr) *photoId = id;
    return index;
}

DWORD CMessengerApp::FindHeadPicture(const std::string& identity, std::string* path) const
{
    return FindHeadPhotoFile(PictureWorkFolder(m_pSettings), kPersonalPictureDigit, identity, path);
}

void CMessengerApp::DropHeadPhotoImages()
{
    m_headPhotoImages.clear();
    if (m_imageListLarge.size() > kBuiltInHeadIcons) m_imageListLarge.resize(kBuiltInHeadIcons);
    if (m_imageListSmall.size() > kBuiltInHeadIcons) m_imageListSmall.resize(kBuiltInHeadIcons);
    if (m_nHeadIconCount > kBuiltInHeadIcons) m_nHeadIconCount = kBuiltInHeadIcons;
}
