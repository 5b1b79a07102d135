/*
 * Builds Windows BMP files in memory and writes them to disk. Pictures go through EncodeBmpFile,
 * which lays out the headers, a palette for depths up to 8 bits and the rows; 24-bit rows are
 * copied from Qt's conversion, the others packed pixel by pixel. A packed DIB already holds its
 * header, table and rows, so it only gets a file header in front. Both ways end in a byte vector
 * for WriteWholeFile, and an empty vector marks a source that cannot be used.
 */
#include "common/bitmap_files.h"

#include "platform/file_system.h"
#include "platform/text_encoding.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kUncompressed = 0;  // BI_RGB

// BMP fields are little-endian; shifting the bytes out gives that order whatever the host's own
// is.
void PutLe16(std::vector<BYTE>& out, std::uint16_t value)
{
    out.push_back(static_cast<BYTE>(value));
    out.push_back(static_cast<BYTE>(value >> 8));
}

void PutLe32(std::vector<BYTE>& out, std::uint32_t value)
{
    PutLe16(out, static_cast<std::uint16_t>(value));
    PutLe16(out, static_cast<std::uint16_t>(value >> 16));
}

std::uint16_t ReadLe16(const BYTE* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadLe32(const BYTE* p)
{
    return ReadLe16(p) | (static_cast<std::uint32_t>(ReadLe16(p + 2)) << 16);
}

void PutFileHeader(std::vector<BYTE>& out, std::uint32_t fileSize, std::uint32_t pixelOffset)
{
    out.push_back('B');
    out.push_back('M');
    PutLe32(out, fileSize);
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutLe32(out, pixelOffset);
}

// Rounds a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, so 4 units or 16 bytes.
std::uint64_t RowBytes(std::uint64_t width, unsigned bits)
{
    return (width * bits + 31) / 32 * 4;
}

// A fixed stand-in for the system's default palette.
std::vector<QRgb> DefaultPalette(int bits)
{
    if (bits == 1) return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    std::vector<QRgb> palette = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    if (bits == 4) return palette;
    // The colour cube follows the 16 standard colours, so r, g, b in steps of 51 sit at index 16 +
    // 36r + 6g + b. With 216 cube entries and the 24 greys after them the table has exactly 256.
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b)
                palette.push_back(qRgb(r * 51, g * 51, b * 51));
        }
    }
    for (int i = 0; i < 24; ++i)
        palette.push_back(qRgb(8 + i * 10, 8 + i * 10, 8 + i * 10));
    return palette;
}

// Maps colours to palette indices and remembers each answer, so a repeated colour costs one lookup
// instead of a scan of the table. It holds only a reference: the palette must outlive it and stay
// unchanged, or cached indices go stale.
class NearestPaletteEntry {
public:
    explicit NearestPaletteEntry(const std::vector<QRgb>& palette) : palette_(palette) {}

    unsigned IndexOf(QRgb colour)
    {
        const auto known = cache_.find(colour);
        if (known != cache_.end()) return known->second;
        unsigned best = 0;
        int bestDistance = INT32_MAX;
        for (unsigned i = 0; i < palette_.size(); ++i) {
            const int dr = qRed(colour) - qRed(palette_[i]);
            const int dg = qGreen(colour) - qGreen(palette_[i]);
            const int db = qBlue(colour) - qBlue(palette_[i]);
            const int distance = dr * dr + dg * dg + db * db;
            // The strict comparison lets the lowest index win a tie: black, present both at 0 and
            // at the cube's first entry 16, gives 0.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        cache_.emplace(colour, best);
        return best;
    }

private:
    const std::vector<QRgb>& palette_;
    std::unordered_map<QRgb, unsigned> cache_;
};

void PutPixelRow(std::vector<BYTE>& row, const QRgb* pixels, int width, int bits,
                 NearestPaletteEntry& nearest)
{
    for (int x = 0; x < width; ++x) {
        const QRgb c = pixels[x];
        if (bits == 16) {
            // Five bits per channel with the top bit 0: (255, 128, 0) becomes 31, 16, 0, which is
            // 0x7E00, stored as 00 7E.
            const unsigned value = ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3);
            row[x * 2] = static_cast<BYTE>(value);
            row[x * 2 + 1] = static_cast<BYTE>(value >> 8);
        } else {
            // Indices are packed from the high bits of each byte down.
            const unsigned bit = static_cast<unsigned>(x) * bits;
            // At 4 bits pixel 0 is shifted by 4 and pixel 1 by 0, so both share byte 0. The bits
            // are ORed in, so the row must be zero beforehand.
            row[bit / 8] |= static_cast<BYTE>(nearest.IndexOf(c) << (8 - bits - bit % 8));
        }
    }
}

// Replaces the file only once the whole of it is written.
BOOL WriteWholeFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return WriteFileAtomically(path, content) ? TRUE : FALSE;
}

// The BMP file of a packed DIB, empty when the DIB is unusable. Everything its header claims is
// checked against the block before a byte of it is copied; the header's image size is set.
std::vector<BYTE> BmpFileOfPackedDib(BYTE* dib, std::size_t blockSize)
{
    if (blockSize < kInfoHeaderSize) return {};
    const std::uint32_t headerSize = ReadLe32(dib);
    const auto width = static_cast<std::int32_t>(ReadLe32(dib + 4));
    // A negative height marks rows stored top down. They are copied in that order with the sign
    // kept, so only the size calculation takes the absolute value.
    const auto height = static_cast<std::int32_t>(ReadLe32(dib + 8));
    const unsigned bits = ReadLe16(dib + 14);
    const bool usable = headerSize >= kInfoHeaderSize && headerSize <= blockSize && width > 0 &&
                        height != 0 && ReadLe32(dib + 16) == kUncompressed &&
                        (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!usable) return {};
    const std::uint32_t coloursUsed = ReadLe32(dib + 32);
    // A count of 0 stands for the full table at palette depths, 16 entries at 4 bits, and for no
    // table above 8 bits.
    const std::uint64_t colours = coloursUsed != 0 ? coloursUsed : (bits <= 8 ? 1u << bits : 0);
    const std::uint64_t imageSize = RowBytes(width, bits) * static_cast<std::uint64_t>(std::llabs(height));
    const std::uint64_t dibSize = headerSize + colours * 4 + imageSize;
    if (dibSize > blockSize || dibSize + kFileHeaderSize > UINT32_MAX) return {};
    // Uncompressed DIBs may leave this field 0. It is set in the caller's block itself, so the
    // copy below carries it too.
    for (int i = 0; i < 4; ++i)
        dib[20 + i] = static_cast<BYTE>(imageSize >> (8 * i));

    std::vector<BYTE> file;
    file.reserve(kFileHeaderSize + dibSize);
    // The pixel offset counts from the start of the file: a 40-byte header with 16 colours gives
    // 14 + 40 + 64 = 118.
    PutFileHeader(file, static_cast<std::uint32_t>(dibSize + kFileHeaderSize),
                  static_cast<std::uint32_t>(headerSize + colours * 4 + kFileHeaderSize));
    file.insert(file.end(), dib, dib + dibSize);
    return file;
}

int PrimaryScreenDepth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the depth counts as 32, which leads to a 24-bit file.
    return screen ? screen->depth() : 32;
}

}  // namespace

int BmpBitsForScreenDepth(int screenDepth)
{
    if (screenDepth < 2) return 1;
    if (screenDepth < 5) return 4;
    if (screenDepth <= 8) return 8;
    if (screenDepth <= 16) return 16;
    return 24;
}

std::vector<BYTE> EncodeBmpFile(const QImage& picture, int bitsPerPixel)
{
    if (picture.isNull()) return {};
    // RGB32 stores one QRgb per pixel, which the cast of the scan lines for PutPixelRow relies on.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    const std::vector<QRgb> palette = bitsPerPixel <= 8 ? DefaultPalette(bitsPerPixel) : std::vector<QRgb>{};
    const auto rowBytes = static_cast<std::size_t>(RowBytes(width, bitsPerPixel));
    const auto tableBytes = static_cast<std::uint32_t>(palette.size() * 4);
    // At 8 bits this is 14 + 40 + 1024 = 1078; at 16 and 24 bits the palette is empty and the rows
    // start at 54.
    const auto pixelOffset = kFileHeaderSize + kInfoHeaderSize + tableBytes;

    std::vector<BYTE> file;
    file.reserve(pixelOffset + rowBytes * height);
    PutFileHeader(file, static_cast<std::uint32_t>(pixelOffset + rowBytes * height), pixelOffset);
    PutLe32(file, kInfoHeaderSize);
    PutLe32(file, static_cast<std::uint32_t>(width));
    // A positive height tells readers that the bottom row comes first, as the loops below store
    // it.
    PutLe32(file, static_cast<std::uint32_t>(height));
    PutLe16(file, 1);
    PutLe16(file, static_cast<std::uint16_t>(bitsPerPixel));
    // Compression, image size, both resolutions and the two colour counts. Zero means uncompressed
    // and a full colour table, which the palette's 2, 16 or 256 entries match.
    for (int field = 0; field < 6; ++field)
        PutLe32(file, 0);
    for (const QRgb c : palette) {
        file.insert(file.end(), {static_cast<BYTE>(qBlue(c)), static_cast<BYTE>(qGreen(c)),
                                 static_cast<BYTE>(qRed(c)), 0});
    }
    const std::size_t pixelsAt = file.size();
    file.resize(pixelsAt + rowBytes * height);  // zeroed, the rows' padding included
    BYTE* bottomRow = file.data() + pixelsAt + rowBytes * (height - 1);
    if (bitsPerPixel == 24) {
        // Qt's own conversion is many times faster than a pixel at a time: a screen is 24-bit here.
        const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
        // BGR888 already has the byte order of 24-bit BMP rows. Only the pixels' bytes are copied,
        // so the padding stays zero.
        for (int y = 0; y < height; ++y) std::memcpy(bottomRow - rowBytes * y, bgr.constScanLine(y), width * 3u);
        return file;
    }
    NearestPaletteEntry nearest(palette);
    std::vector<BYTE> row(rowBytes);
    for (int y = 0; y < height; ++y) {
        // The buffer is reused, and indices left from the line before would mix with the new ones.
        std::fill(row.begin(), row.end(), 0);
        PutPixelRow(row, reinterpret_cast<const QRgb*>(image.constScanLine(y)), width, bitsPerPixel, nearest);
        std::memcpy(bottomRow - rowBytes * y, row.data(), rowBytes);
    }
    return file;
}

std::vector<BYTE> EncodeBmpFileForScreen(const QImage& picture)
{
    if (picture.isNull()) return {};
    return EncodeBmpFile(picture, BmpBitsForScreenDepth(PrimaryScreenDepth()));
}

BOOL SaveBitmapToBmpFile(const QImage& picture, const std::string& path)
{
    if (picture.isNull()) return FALSE;
    return WriteWholeFile(path, EncodeBmpFileForScreen(picture));
}

BOOL SaveDibToBmpFile(HGLOBAL dib, const std::string& path)
{
    BYTE* packed = GlobalLock(dib);
    if (packed == nullptr) return FALSE;
    const std::vector<BYTE> file = BmpFileOfPackedDib(packed, GlobalSize(dib));
    // The file's bytes are a copy by now, so the block need not stay locked during the write.
    GlobalUnlock(dib);
    return file.empty() ? FALSE : WriteWholeFile(path, file);
}
