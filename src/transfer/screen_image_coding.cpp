/*
 * Converts screen bitmaps held in global memory blocks to and from several codings.
 * EncodeScreenImage and DecodeScreenImage pick the coder by the compression number, and a number
 * without a coder of its own means a plain copy. The input is locked through LockedBlock and stays
 * the caller's; a result is a new block the caller must free, and null reports failure.
 */
#include "transfer/screen_image_coding.h"

#include "common/jpeg_memory.h"
#include "common/packed_dib.h"
#include "transfer/lz_classic_coders.h"
#include "transfer/lzw_codec.h"
#include "transfer/stream_compressors.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kChunk = kScreenLzChunk;
// Two 16-bit numbers, low byte first: the chunk's plain length, then its stored length.
constexpr std::size_t kChunkHeader = 4;
constexpr int kJpegQuality = 100;
// Added to the bitmap's size for the output, since a tiny picture can be smaller than the JPEG
// headers alone.
constexpr DWORD kJpegRoom = 5000;
// A stored length an LZW stream may announce; larger ones are refused before memory is taken.
constexpr UINT kMaxLzwLength = 256u << 20;

// The input block's bytes, locked for as long as the view lives.
class LockedBlock {
public:
    explicit LockedBlock(HGLOBAL block) : m_block(block), m_bytes(GlobalLock(block)), m_size(GlobalSize(block)) {}
    ~LockedBlock() { GlobalUnlock(m_block); }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    // To be asked before bytes() is read, as a failed lock leaves a null pointer.
    bool Empty() const { return m_bytes == nullptr || m_size == 0; }
    const BYTE* bytes() const { return m_bytes; }
    std::size_t size() const { return m_size; }

private:
    HGLOBAL m_block;
    const BYTE* m_bytes;
    std::size_t m_size;
};

// Only the low 16 bits are kept, so a length of 65536 is written as 0.
void PutU16(std::vector<BYTE>& out, std::size_t at, std::size_t value)
{
    out[at] = static_cast<BYTE>(value & 0xFF);
    out[at + 1] = static_cast<BYTE>((value >> 8) & 0xFF);
}

}  // namespace

void AppendLzChunk(CLzStreamCompressor& compressor, const BYTE* bytes, std::size_t size, std::vector<BYTE>& out)
{
    const std::size_t header = out.size();
    // Room for the header, the chunk and 16 spare bytes; the resize calls below cut it back to
    // what was used.
    out.resize(header + kChunkHeader + size + 16);
    const int coded = compressor.Compress(bytes, static_cast<int>(size), out.data() + header + kChunkHeader);
    PutU16(out, header, size);
    if (coded > 0) {
        PutU16(out, header + 2, static_cast<std::size_t>(coded));
        out.resize(header + kChunkHeader + coded);
    } else {
        // Equal lengths mark a chunk stored as it is. 1000 bytes that do not shrink become E8 03
        // E8 03 and the 1000 bytes, 1004 in all.
        PutU16(out, header + 2, size);
        std::memcpy(out.data() + header + kChunkHeader, bytes, size);
        out.resize(header + kChunkHeader + size);
    }
}

HGLOBAL LzCompressGlobal(HGLOBAL block)
{
    LockedBlock in(block);
    if (in.Empty()) return nullptr;
    try {
        CLzStreamCompressor compressor;
        std::vector<BYTE> out;
        // Only an estimate to save reallocations: a header for each full chunk and a little for
        // the last.
        out.reserve(in.size() + in.size() / kChunk * kChunkHeader + 16);
        for (std::size_t at = 0; at < in.size(); at += kChunk)
            AppendLzChunk(compressor, in.bytes() + at, std::min(kChunk, in.size() - at), out);
        return GlobalBlockOf(out);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A cut or damaged stream yields the chunks decoded up to that point; passing kMaxDecodedImage or
// running out of memory yields null.
HGLOBAL LzDecompressGlobal(HGLOBAL block)
{
    LockedBlock in(block);
    if (in.Empty()) return nullptr;
    try {
        CLzStreamCompressor compressor;
        std::vector<BYTE> out;
        std::size_t at = 0;
        while (at + kChunkHeader <= in.size()) {
            const BYTE* header = in.bytes() + at;
            // A plain length of 0 stands for a full chunk.
            const std::size_t plain = (header[0] | (header[1] << 8)) ?: kChunk;
            const std::size_t stored16 = header[2] | (header[3] << 8);
            // Compared in 16 bits, so that a full chunk whose two lengths were both cut to 0 still
            // counts as stored plain; its real length is then taken from plain.
            const bool raw = stored16 == (plain & 0xFFFF);
            const std::size_t stored = raw ? plain : stored16;
            at += kChunkHeader;
            // The loop condition ensures that at has not passed the end, so the subtraction cannot
            // wrap around.
            if (stored > in.size() - at) break;
            const std::size_t used = out.size();
            // Tested before the buffer grows, so that the announced lengths cannot make it exceed
            // the limit.
            if (used + plain > kMaxDecodedImage) return nullptr;
            out.resize(used + plain);
            if (raw) {
                std::memcpy(out.data() + used, in.bytes() + at, plain);
            } else if (!compressor.Decompress(out.data() + used, static_cast<int>(plain), in.bytes() + at,
                                              static_cast<int>(stored))) {
                // Takes back the room of the chunk that failed, so that no half-decoded bytes are
                // returned.
                out.resize(used);
                break;
            }
            at += stored;
        }
        return GlobalBlockOf(out);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HGLOBAL LzwCompressGlobal(HGLOBAL block)
{
    LockedBlock in(block);
    // The bound, about 1 GiB, keeps the size well within the int that LzwMaxOutputSize is given.
    if (in.Empty() || in.size() > 0x7FFFFFF0u / 2) return nullptr;
    try {
        std::vector<BYTE> out(LzwMaxOutputSize(static_cast<int>(in.size())));
        // The buffer starts at the largest possible output and is cut to the length LzwCompress
        // returns.
        out.resize(LzwCompress(in.bytes(), static_cast<UINT>(in.size()), out.data()));
        return GlobalBlockOf(out);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HGLOBAL LzwDecompressGlobal(HGLOBAL block)
{
    LockedBlock in(block);
    if (in.Empty() || in.size() < 8) return nullptr;
    const UINT length = LzwReadHeader(in.bytes());
    // The length comes from the stream itself and decides how much is allocated next.
    if (length == 0 || length > kMaxLzwLength) return nullptr;
    HGLOBAL out = GlobalAllocZeroed(length);
    if (out == nullptr) return nullptr;
    const int error = LzwDecompress(in.bytes(), static_cast<UINT>(in.size()), GlobalLock(out));
    GlobalUnlock(out);
    // Unlike LzDecompressGlobal, an error here discards the whole result.
    if (error != kLzwOk) {
        GlobalFree(out);
        return nullptr;
    }
    return out;
}

namespace {

// A plain 24-bit bottom-up bitmap, as the screen is captured, is coded from its own rows; null for
// any other kind, which goes through a picture.
HGLOBAL JpegOfPlain24BitDib(HGLOBAL dibBlock)
{
    LockedBlock in(dibBlock);
    Dib24Rows plain;
    if (!PlainDib24Rows(in.bytes(), in.size(), &plain)) return nullptr;
    try {
        // Pointers to the rows from the top down turn the bottom-up bitmap over without copying
        // any pixels.
        std::vector<const BYTE*> rows(static_cast<std::size_t>(plain.height));
        for (int y = 0; y < plain.height; ++y) rows[static_cast<std::size_t>(y)] = plain.RowFromTop(y);
        std::vector<BYTE> out(in.size() + kJpegRoom);
        // Goes in as the room available and comes back as the bytes written.
        DWORD size = static_cast<DWORD>(out.size());
        if (!BgrRowsToJpegMemory(rows.data(), out.data(), static_cast<UINT>(plain.width),
                                 static_cast<UINT>(plain.height), kJpegQuality, &size))
            return nullptr;
        out.resize(size);
        return GlobalBlockOf(out);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

HGLOBAL JpegCompressGlobal(HGLOBAL dibBlock)
{
    if (HGLOBAL direct = JpegOfPlain24BitDib(dibBlock)) return direct;
    const std::size_t inputSize = GlobalSize(dibBlock);
    const QImage picture = DibToBitmap(dibBlock).convertToFormat(QImage::Format_RGB888);
    // Catches both a bitmap that could not be read and a conversion that failed.
    if (picture.isNull()) return nullptr;
    try {
        const std::size_t rowBytes = static_cast<std::size_t>(picture.width()) * 3;
        std::vector<BYTE> rgb(rowBytes * picture.height());
        // QImage pads its rows to four bytes while the coder gets them packed: at width 5, 15
        // bytes are copied from a 16-byte row.
        for (int y = 0; y < picture.height(); ++y) std::memcpy(rgb.data() + y * rowBytes, picture.constScanLine(y), rowBytes);
        std::vector<BYTE> out(inputSize + kJpegRoom);
        DWORD size = static_cast<DWORD>(out.size());
        if (!RgbToJpegMemory(rgb.data(), out.data(), picture.width(), picture.height(), TRUE, kJpegQuality, &size))
            return nullptr;
        out.resize(size);
        return GlobalBlockOf(out);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The pixel limit goes to the JPEG reader itself, so that an oversized picture is turned down
// there and not after conversion.
HGLOBAL JpegDecompressGlobal(HGLOBAL jpegBlock, std::uint64_t maxPixels)
{
    LockedBlock in(jpegBlock);
    if (in.Empty()) return nullptr;
    UINT width = 0, height = 0;
    const std::vector<BYTE> rgb = JpegMemoryToRgb(in.bytes(), static_cast<DWORD>(in.size()), &width, &height, maxPixels);
    if (rgb.empty()) return nullptr;
    // The picture borrows the bytes of rgb, which must outlive it. The row length is given because
    // these rows are packed, without the padding QImage would otherwise assume.
    const QImage picture(rgb.data(), static_cast<int>(width), static_cast<int>(height), static_cast<int>(width * 3),
                         QImage::Format_RGB888);
    return BitmapToDib(picture, 24);
}

HGLOBAL LzssCompressGlobal(HGLOBAL block)
{
    LockedBlock in(block);
    // A new coder for each block, so that no state carries over from one image to the next.
    return in.Empty() ? nullptr : CLzssCoder().Encode(in.bytes(), static_cast<int>(in.size()));
}

HGLOBAL LzssDecompressGlobal(HGLOBAL block)
{
    LockedBlock in(block);
    return in.Empty() ? nullptr : CLzssCoder().Decode(in.bytes(), static_cast<int>(in.size()));
}

HGLOBAL LzariCompressGlobal(HGLOBAL block)
{
    LockedBlock in(block);
    return in.Empty() ? nullptr : CLzariCoder().Encode(in.bytes(), static_cast<int>(in.size()));
}

HGLOBAL LzariDecompressGlobal(HGLOBAL block)
{
    LockedBlock in(block);
    return in.Empty() ? nullptr : CLzariCoder().Decode(in.bytes(), static_cast<int>(in.size()));
}

HGLOBAL EncodeScreenImage(HGLOBAL dib, UINT compression)
{
    switch (compression) {
        case kScreenLz: return LzCompressGlobal(dib);
        case kScreenLzw: return LzwCompressGlobal(dib);
        case kScreenJpeg: return JpegCompressGlobal(dib);
        case kScreenLzss: return LzssCompressGlobal(dib);
        case kScreenLzari: return LzariCompressGlobal(dib);
        default: {
            LockedBlock in(dib);
            // Copied even though nothing changes, so that the caller owns a separate block
            // whichever coding was chosen.
            return in.Empty() ? nullptr : GlobalBlockOf(std::vector<BYTE>(in.bytes(), in.bytes() + in.size()));
        }
    }
}

// maxPixels reaches only the JPEG decoder; for the other codings the caller has to check the size
// of the result, as DecodeScreenPicture does.
HGLOBAL DecodeScreenImage(HGLOBAL block, UINT compression, std::uint64_t maxPixels)
{
    switch (compression) {
        case kScreenLz: return LzDecompressGlobal(block);
        case kScreenLzw: return LzwDecompressGlobal(block);
        case kScreenJpeg: return JpegDecompressGlobal(block, maxPixels);
        case kScreenLzss: return LzssDecompressGlobal(block);
        case kScreenLzari: return LzariDecompressGlobal(block);
        // Plain data is the same in both directions, so the copying branch of the encoder serves
        // here too.
        default: return EncodeScreenImage(block, kScreenRaw);
    }
}
