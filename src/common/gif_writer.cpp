/*
 * Encodes equally sized images as an endlessly repeating GIF with one fixed palette: 216 colours
 * from six levels per channel, and a transparent index. EncodeAnimatedGif writes the headers and
 * the palette; for each frame WriteImageData maps pixels with PaletteIndex, compresses them with
 * LZW and hands the codes to a CodeStream. PaletteIndex and the palette loop must use the same
 * index formula, or the colours come out wrong.
 */
#include "common/gif_writer.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr int kTransparentIndex = 216;
constexpr int kMinCodeSize = 8;
constexpr int kClearCode = 1 << kMinCodeSize;
constexpr int kMaxCode = 4095;

void PutWord(std::string& out, int value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Rounds to the nearest of the levels 0..5, which stand 51 apart: 127 gives 2 (shown as 102), 128
// gives 3 (153).
int CubeLevel(int channel)
{
    return (channel * 5 + 127) / 255;
}

int PaletteIndex(QRgb pixel)
{
    if (qAlpha(pixel) < 128) return kTransparentIndex;
    // White gives 5 * 36 + 5 * 6 + 5 = 215, so no opaque pixel can hit the transparent index.
    return CubeLevel(qRed(pixel)) * 36 + CubeLevel(qGreen(pixel)) * 6 + CubeLevel(qBlue(pixel));
}

// Variable-length codes packed from the low bit up, then cut into sub-blocks of at most 255 bytes.
class CodeStream {
public:
    void Put(int code, int size)
    {
        // At most 7 bits are left over from the call before, so a 12-bit code always fits.
        m_bits |= static_cast<unsigned long>(code) << m_bitCount;
        m_bitCount += size;
        while (m_bitCount >= 8) {
            m_bytes += static_cast<char>(m_bits & 0xFF);
            m_bits >>= 8;
            m_bitCount -= 8;
        }
    }
    void WriteBlocks(std::string& out)
    {
        if (m_bitCount > 0) m_bytes += static_cast<char>(m_bits & 0xFF);
        for (std::size_t at = 0; at < m_bytes.size(); at += 255) {
            const std::size_t length = std::min<std::size_t>(255, m_bytes.size() - at);
            out += static_cast<char>(length);
            out.append(m_bytes, at, length);
        }
        out += '\0';
    }

private:
    std::string m_bytes;
    unsigned long m_bits = 0;
    int m_bitCount = 0;
};

void WriteImageData(std::string& out, const QImage& frame)
{
    CodeStream codes;
    std::unordered_map<int, int> table;  // (prefix code << 8 | next index) -> code
    int codeSize = kMinCodeSize + 1;
    int lastCode = kClearCode + 1;
    int current = -1;
    codes.Put(kClearCode, codeSize);
    for (int y = 0; y < frame.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const int next = PaletteIndex(row[x]);
            if (current < 0) {
                current = next;
                continue;
            }
            const int key = current << 8 | next;
            if (const auto found = table.find(key); found != table.end()) {
                current = found->second;
                continue;
            }
            codes.Put(current, codeSize);
            table[key] = ++lastCode;
            // Code 512 needs 10 bits and may be the very next one written, so the size grows as
            // soon as it is assigned.
            if (lastCode >= (1 << codeSize)) ++codeSize;
            // Codes may not exceed 12 bits. The clear code still goes out at the old size; then
            // the table starts afresh, while the pixel in next carries over.
            if (lastCode == kMaxCode) {
                codes.Put(kClearCode, codeSize);
                table.clear();
                codeSize = kMinCodeSize + 1;
                lastCode = kClearCode + 1;
            }
            current = next;
        }
    }
    // The last run has no following pixel to push it out.
    if (current >= 0) codes.Put(current, codeSize);
    codes.Put(kClearCode + 1, codeSize);
    out += static_cast<char>(kMinCodeSize);
    codes.WriteBlocks(out);
}

}  // namespace

std::string EncodeAnimatedGif(const std::vector<QImage>& frames, int delayCentiseconds)
{
    if (frames.empty()) return "";
    const QSize size = frames.front().size();
    // The size is written once for the screen and again for each frame, so a null or differing
    // image refuses the whole set.
    for (const QImage& frame : frames)
        if (frame.size() != size || frame.isNull()) return "";
    std::string out = "GIF89a";
    PutWord(out, size.width());
    PutWord(out, size.height());
    out += static_cast<char>(0xF7);  // a global table of 256 colours
    out += '\0';
    out += '\0';
    for (int i = 0; i < 256; ++i) {
        // The reverse of PaletteIndex: entry 86 gives levels 2, 2, 2, the grey 102, 102, 102.
        const int level[3] = {i / 36 % 6, i / 6 % 6, i % 6};
        for (const int channel : level) out += static_cast<char>(i < kTransparentIndex ? channel * 51 : 255);
    }
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    out += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const QImage& picture : frames) {
        // WriteImageData reads the rows as QRgb, so other pixel formats must be converted first.
        const QImage frame = picture.convertToFormat(QImage::Format_ARGB32);
        out += std::string("\x21\xF9\x04\x09", 4);  // restore to background, with a transparent index
        PutWord(out, delayCentiseconds);
        out += static_cast<char>(kTransparentIndex);
        out += '\0';
        out += '\x2C';
        PutWord(out, 0);
        PutWord(out, 0);
        PutWord(out, size.width());
        PutWord(out, size.height());
        out += '\0';
        WriteImageData(out, frame);
    }
    out += '\x3B';
    return out;
}
