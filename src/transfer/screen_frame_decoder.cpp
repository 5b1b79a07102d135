/*
 * Decodes coded screen blocks into pictures on a worker thread. Submit claims m_busy and posts
 * Decode, which frees the block and passes the picture on; the claim lasts until Shown is called.
 */
#include "transfer/screen_frame_decoder.h"

#include "common/packed_dib.h"
#include "transfer/remote_assist_frames.h"
#include "transfer/screen_image_coding.h"

#include <cstdlib>

namespace {

constexpr std::size_t kInfoHeaderSize = 40;

// The pixels a packed bitmap's information header announces (its height may be negative).
std::uint64_t AnnouncedPixels(HGLOBAL dib)
{
    if (GlobalSize(dib) < kInfoHeaderSize) return 0;
    const BYTE* header = GlobalLock(dib);
    const auto width = static_cast<std::int32_t>(GetU32(header + 4));
    const auto height = static_cast<std::int32_t>(GetU32(header + 8));
    GlobalUnlock(dib);
    // Widened before multiplying, since 65536 by 65536 no longer fits in 32 bits.
    return static_cast<std::uint64_t>(std::llabs(width)) * static_cast<std::uint64_t>(std::llabs(height));
}

}  // namespace

QImage DecodeScreenPicture(HGLOBAL block, UINT compression, std::uint64_t maxPixels)
{
    HGLOBAL dib = DecodeScreenImage(block, compression, maxPixels);
    if (dib == nullptr) return QImage();
    // Of the codings only JPEG is given the limit while decoding, so the others are measured here,
    // before the conversion to a picture.
    const QImage picture = AnnouncedPixels(dib) <= maxPixels ? DibToBitmap(dib) : QImage();
    GlobalFree(dib);
    return picture;
}

bool ScreenFrameDecoder::Submit(HGLOBAL block, UINT compression)
{
    if (m_busy.exchange(true)) {
        GlobalFree(block);
        return false;
    }
    m_thread.Post([this, block, compression] { Decode(block, compression); });
    return true;
}

void ScreenFrameDecoder::Decode(HGLOBAL block, UINT compression)
{
    QImage picture = DecodeScreenPicture(block, compression, kMaxPixels);
    GlobalFree(block);
    // Without a receiver nobody would call Shown, so the claim is given up here.
    if (onDecoded)
        onDecoded(std::move(picture));
    else
        m_busy = false;
}
