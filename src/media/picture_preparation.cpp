/*
 * Turns a picture of the input box into the bytes of a send job. A still picture becomes a packed
 * bitmap, coded or plain, and its plain form is kept by id until PictureSent writes it to disk; a
 * GIF is read from its file and passed on unchanged, with nothing kept. PreparePicture therefore
 * comes first, and PictureSent does nothing for an id that has no kept bitmap.
 */
#include "media/picture_preparation.h"

#include "common/packed_dib.h"
#include "common/bitmap_files.h"
#include "common/file_helpers.h"
#include "common/picture_files.h"
#include "common/settings.h"
#include "platform/file_system.h"
#include "transfer/screen_image_coding.h"

#include <cstring>

namespace {

constexpr std::size_t kMaxBitmapData = 4096000;
constexpr std::size_t kJpegFromSize = 0x80000;

std::vector<BYTE> TakeBlock(HGLOBAL block)
{
    std::vector<BYTE> bytes(GlobalSize(block));
    if (!bytes.empty()) std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
    GlobalUnlock(block);
    GlobalFree(block);
    return bytes;
}

}  // namespace

InputBoxPictures::InputBoxPictures(Lookup lookup, const CSettings* settings)
    : m_lookup(std::move(lookup)), m_settings(settings), m_workFolder(PictureWorkFolder(settings))
{
}

BOOL InputBoxPictures::PreparePicture(DWORD pictureId, PictureSendJob& job)
{
    BOOL animated = FALSE;
    const QImage picture = m_lookup ? m_lookup(pictureId, &animated) : QImage();
    if (picture.isNull() && animated) {
        const std::string path = GetPictureFilePath(m_workFolder, pictureId, kPictureGif, TRUE, "");
        std::string bytes;
        if (path.empty() || !ReadWholeFile(path, bytes)) return FALSE;
        job.sourceKind = kPictureFile;
        job.SetData(std::vector<BYTE>(bytes.begin(), bytes.end()), m_settings);
        return TRUE;
    }
    if (picture.isNull()) return FALSE;
    HGLOBAL dib = BitmapToDib(picture, 24);
    if (dib == nullptr) return FALSE;
    HGLOBAL coded = nullptr;
    if (m_settings == nullptr || m_settings->SendBmpZip) {
        // A 400 by 400 picture has 480,000 bytes of pixels and goes to LZW; 500 by 400 has 600,000
        // and goes to JPEG.
        const bool large = GlobalSize(dib) >= kJpegFromSize;
        coded = large ? JpegCompressGlobal(dib) : LzwCompressGlobal(dib);
        job.compression = large ? kPictureJpegCompressed : kPictureLzwCompressed;
    }
    // TakeBlock frees the block, so the coders must have read it before.
    std::vector<BYTE> bitmap = TakeBlock(dib);
    std::vector<BYTE> data;
    // Without a coded block, because compression is off or the coder gave none, the plain bitmap
    // goes out and the compression set above is overwritten.
    if (coded != nullptr) {
        job.sourceKind = kPictureCompressedBitmap;
        data = TakeBlock(coded);
    } else {
        job.sourceKind = kPictureUncompressedData;
        job.compression = kPictureNotCompressed;
        data = bitmap;
    }
    // The limit applies to the bytes to be sent, after compression.
    if (data.size() > kMaxBitmapData) return FALSE;
    job.SetData(std::move(data), m_settings);
    m_bitmaps[pictureId] = std::move(bitmap);
    return TRUE;
}

void InputBoxPictures::PictureSent(const PictureSendJob& job)
{
    const auto kept = m_bitmaps.find(job.pictureId);
    if (kept == m_bitmaps.end()) return;
    const std::string path = GetPictureFilePath(m_workFolder, job.pictureId, kPictureBmp, FALSE, "SendFace");
    if (!path.empty() && !FileExists(path)) {
        HGLOBAL dib = GlobalBlockOf(kept->second);
        if (dib != nullptr) SaveDibToBmpFile(dib, path);
        GlobalFree(dib);
    }
    m_bitmaps.erase(kept);
}
