/*
 * Moves pictures between Qt images, packed DIBs in global memory and picture files. Both DIB
 * directions lean on the BMP file form: BitmapToDib encodes a file and drops its first 14 bytes,
 * while DibToBitmap copies plain 24-bit rows directly and otherwise puts a file header back for
 * DecodeBmp. The file loaders read the whole file into memory before decoding it. Failure comes
 * back as a null handle or a null image.
 */
#include "common/packed_dib.h"

#include "common/bitmap_files.h"
#include "common/jpeg_memory.h"
#include "common/string_helpers.h"
#include "common/path_helpers.h"
#include "platform/file_system.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdint>
#include <cstring>

namespace {

// As many pixels as the JPEG decoder takes.
constexpr qint64 kMaxStillPicturePixels = qint64(64) << 20;
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

QImage DecodeBmp(const std::string& bytes)
{
    // The length test runs first: both headers take 14 + 40 = 54 bytes, and a shorter text is
    // never looked into.
    if (bytes.size() < kFileHeaderSize + kInfoHeaderSize || bytes.compare(0, 2, "BM") != 0) return QImage();
    QImage picture;
    picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP");
    return picture;
}

// Lowest byte first, whatever the host's order; the four bytes from at must exist already.
void PutLittleEndian(std::string& bytes, std::size_t at, DWORD value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

DWORD GetLittleEndian(const BYTE* at)
{
    // The top byte is widened before its shift, as 0x80 and above would reach the sign bit of an
    // int.
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<DWORD>(at[3]) << 24);
}

}  // namespace

HGLOBAL BitmapToDib(const QImage& picture, int bitCount)
{
    const std::vector<BYTE> file = EncodeBmpFile(picture, bitCount);
    // Covers the empty result as well, and keeps the subtraction below from wrapping.
    if (file.size() <= kFileHeaderSize) return nullptr;
    HGLOBAL dib = GlobalAllocZeroed(file.size() - kFileHeaderSize);
    if (dib) std::memcpy(GlobalLock(dib), file.data() + kFileHeaderSize, file.size() - kFileHeaderSize);
    GlobalUnlock(dib);
    // The block now belongs to the caller; nothing here frees it.
    return dib;
}

// Fills rows only on success. Its pixels point into dib, so the block must stay locked while they
// are used.
bool PlainDib24Rows(const BYTE* dib, std::size_t size, Dib24Rows* rows)
{
    if (dib == nullptr || size < kInfoHeaderSize) return false;
    const auto width = static_cast<std::int32_t>(GetLittleEndian(dib + 4));
    const auto height = static_cast<std::int32_t>(GetLittleEndian(dib + 8));
    // Without extra header bytes, compression or colours, the pixels start right at byte 40. The
    // height is read as signed, so a top-down DIB, whose height is negative, is turned away.
    const bool plain = GetLittleEndian(dib) == kInfoHeaderSize && (dib[14] | dib[15] << 8) == 24 &&
                       GetLittleEndian(dib + 16) == 0 && GetLittleEndian(dib + 32) == 0 && width > 0 && height > 0;
    if (!plain) return false;
    // Rounds up to a multiple of four: width 5 gives 15 + 3 = 18, masked to 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    if (stride * static_cast<std::size_t>(height) > size - kInfoHeaderSize) return false;
    *rows = {width, height, stride, dib + kInfoHeaderSize};
    return true;
}

QImage DibToBitmap(HGLOBAL dib)
{
    const std::size_t size = GlobalSize(dib);
    // The header fields read below end at byte 35, inside the 40 bytes required here.
    if (size < kInfoHeaderSize) return QImage();
    const BYTE* bits = GlobalLock(dib);
    Dib24Rows plain;
    // A plain DIB above the limit is not refused here; it takes the BMP route below.
    if (PlainDib24Rows(bits, size, &plain) && qint64(plain.width) * plain.height <= kMaxStillPicturePixels) {
        // A captured screen: its rows are taken as they lie, without the file reader's pixel-by-pixel pass.
        QImage picture(plain.width, plain.height, QImage::Format_BGR888);
        // Only width * 3 bytes are copied per row, as the image has its own row padding.
        // RowFromTop turns the bottom-up order round.
        if (!picture.isNull())
            for (int y = 0; y < plain.height; ++y)
                std::memcpy(picture.scanLine(y), plain.RowFromTop(y), static_cast<std::size_t>(plain.width) * 3);
        GlobalUnlock(dib);
        return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_RGB32);
    }
    // The file header's pixel offset: behind the information header and its colour table.
    const DWORD headerSize = GetLittleEndian(bits);
    const int bitCount = bits[14] | (bits[15] << 8);
    const DWORD usedColours = GetLittleEndian(bits + 32);
    // A zero count means a full table up to 8 bits: 8 bits give 256 entries, 24 bits none.
    const DWORD colours = usedColours ? usedColours : bitCount <= 8 ? (1u << bitCount) : 0;
    std::string file(kFileHeaderSize, '\0');
    file[0] = 'B';
    file[1] = 'M';
    PutLittleEndian(file, 2, static_cast<DWORD>(kFileHeaderSize + size));
    // Summed in 64 bits, since both numbers come from the block and could wrap a DWORD. A 40-byte
    // header with 256 colours gives 14 + 40 + 1024 = 1078.
    const std::uint64_t pixels = kFileHeaderSize + std::uint64_t(headerSize) + 4ull * colours;
    PutLittleEndian(file, 10, pixels > size + kFileHeaderSize ? 0 : static_cast<DWORD>(pixels));
    file.append(reinterpret_cast<const char*>(bits), size);
    GlobalUnlock(dib);
    return DecodeBmp(file);
}

QImage LoadBitmapFile(const std::string& path)
{
    std::string bytes;
    return ReadWholeFile(path, bytes) ? DecodeBmp(bytes) : QImage();
}

QImage LoadJpegFile(const std::string& path)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return QImage();
    UINT width = 0, height = 0;
    const std::vector<BYTE> rgb = JpegMemoryToRgb(reinterpret_cast<const BYTE*>(bytes.data()),
                                                  static_cast<DWORD>(bytes.size()), &width, &height);
    if (rgb.empty()) return QImage();
    // The inner image only borrows rgb, which dies on return, so copy() gives the result its own
    // pixels. The explicit stride is needed because these rows have no padding.
    return QImage(rgb.data(), static_cast<int>(width), static_cast<int>(height), static_cast<int>(width * 3),
                  QImage::Format_RGB888)
        .copy();
}

QImage LoadStillPictureFile(const std::string& path)
{
    const std::string extension = MakeLowerAscii(GetPathExtension(path));
    // The extension alone decides here; a file that fails in its decoder is not tried again by
    // contents.
    if (extension == "bmp") return LoadBitmapFile(path);
    if (extension == "jpg" || extension == "jpeg") return LoadJpegFile(path);
    return ReadPictureFile(path, kMaxStillPicturePixels);
}

QImage ReadPictureFile(const std::string& path, qint64 maxPixels)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return QImage();
    // Borrows the bytes without copying, so they must outlive the buffer and the reader.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    // The size is asked for before decoding, so a picture that is too large is refused without its
    // pixels being read.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > maxPixels) return QImage();
    return reader.read();
}

std::string OtherPictureFilePatterns()
{
    std::string patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const std::string name = MakeLowerAscii(format.toStdString());
        if (name == "bmp" || name == "jpg" || name == "jpeg" || name == "gif") continue;
        patterns += (patterns.empty() ? "*." : ";*.") + name;
    }
    return patterns;
}
