/*
 * Checks the bytes of BMP files made in two ways: by encoding a picture at a given bit depth, and
 * by putting a file header in front of a packed DIB held in a global memory block. The helpers
 * build such DIBs and blocks and read the results back as little-endian fields, so the
 * expectations are plain offsets into the file. Input that cannot be saved must give FALSE.
 */
#include "common/bitmap_files.h"

#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The top byte is made unsigned before the shift, because as an int a value of 0x80 or more would
// run into the sign bit.
std::uint32_t Le32(const std::vector<BYTE>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t Le16(const std::vector<BYTE>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::string TestPath(const std::string& gbkName)
{
    return std::string(std::getenv("HOME")) + "/" + gbkName;
}

// The functions under test take the path as it is; only the test's own disk access converts it. A
// file that cannot be opened reads as an empty vector, so the size checks catch it.
std::vector<BYTE> ReadFile(const std::string& gbkPath)
{
    std::ifstream in(GbkToUtf8(gbkPath), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& gbkPath)
{
    return std::filesystem::exists(GbkToUtf8(gbkPath));
}

void PutLe32(std::vector<BYTE>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// A packed DIB: information header, colour table of colourCount entries, rows of rowBytes.
std::vector<BYTE> PackedDib(int width, int height, int bits, std::uint32_t coloursUsed, int colourCount)
{
    // Rows are rounded up to whole 32-bit units: 2 pixels of 8 bits are 16 bits, (16 + 31) / 32 =
    // 1 unit, so 4 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    std::vector<BYTE> dib(40 + colourCount * 4 + rowBytes * height);
    PutLe32(dib, 0, 40);
    PutLe32(dib, 4, width);
    PutLe32(dib, 8, height);
    dib[12] = 1;
    dib[14] = static_cast<BYTE>(bits);
    // Kept apart from colourCount so that a header can claim more entries than the block holds.
    PutLe32(dib, 32, coloursUsed);
    // Over a block this small the pattern does not repeat, so a table or row copied from the wrong
    // place shows up in the comparison.
    for (std::size_t i = 40; i < dib.size(); ++i)
        dib[i] = static_cast<BYTE>(i * 7);
    return dib;
}

// The caller owns the block and frees it; saving leaves it alone.
HGLOBAL BlockOf(const std::vector<BYTE>& bytes)
{
    HGLOBAL block = GlobalAllocZeroed(bytes.size());
    std::copy(bytes.begin(), bytes.end(), GlobalLock(block));
    GlobalUnlock(block);
    return block;
}

TEST(BitmapFiles, ScreenDepthGivesTheFileDepth)
{
    // Only two depths change: 15 is stored as 16, and 32 is cut to 24.
    const int cases[][2] = {{1, 1}, {4, 4}, {8, 8}, {15, 16}, {16, 16}, {24, 24}, {32, 24}};
    for (const auto& c : cases)
        EXPECT_EQ(BmpBitsForScreenDepth(c[0]), c[1]) << c[0];
}

TEST(BitmapFiles, ThreeByTwoPictureOnA32BitScreenIsA24BitFile)
{
    QImage picture(3, 2, QImage::Format_RGB32);
    const QRgb top[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    const QRgb bottom[] = {qRgb(1, 2, 3), qRgb(255, 255, 255), qRgb(0, 0, 0)};
    for (int x = 0; x < 3; ++x) {
        picture.setPixel(x, 0, top[x]);
        picture.setPixel(x, 1, bottom[x]);
    }
    const std::string path = TestPath("图片.bmp");
    std::ofstream(GbkToUtf8(path)) << std::string(1000, 'x');  // an older, longer file is replaced

    ASSERT_EQ(SaveBitmapToBmpFile(picture, path), TRUE);
    const std::vector<BYTE> file = ReadFile(path);
    // 14 bytes of file header and 40 of information header make 54, followed by two rows of 12.
    // Any rest of the 1000 older bytes would break this size.
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(Le32(file, 2), 78u);
    EXPECT_EQ(Le32(file, 6), 0u);
    EXPECT_EQ(Le32(file, 10), 54u);
    EXPECT_EQ(Le32(file, 14), 40u);
    EXPECT_EQ(Le32(file, 18), 3u);
    EXPECT_EQ(Le32(file, 22), 2u);
    EXPECT_EQ(Le16(file, 26), 1u);
    EXPECT_EQ(Le16(file, 28), 24u);
    // These are compression, image size, resolution and the colour counts. Zero is valid for the
    // image size of an uncompressed picture, and here it is left so, unlike in the DIB path below.
    for (std::size_t at = 30; at < 54; ++at)
        EXPECT_EQ(file[at], 0) << at;
    // Bottom row first, blue-green-red, each row padded from 9 to 12 bytes.
    const std::vector<BYTE> pixels(file.begin() + 54, file.end());
    const std::vector<BYTE> expected = {3, 2, 1,   255, 255, 255, 0,   0, 0, 0, 0, 0,
                                        0, 0, 255, 0,   255, 0,   255, 0, 0, 0, 0, 0};
    EXPECT_EQ(pixels, expected);
}

TEST(BitmapFiles, PalettedAndSixteenBitRowsArePacked)
{
    QImage picture(3, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(250, 5, 5));  // nearest: pure red
    picture.setPixel(1, 0, qRgb(255, 255, 255));
    picture.setPixel(2, 0, qRgb(0, 0, 0));
    // Each row is the three pixels packed and padded to 4 bytes. At 1 bit they are 0, 1, 0 from
    // the top bit down, so 0x40. At 16 bits red is 250 >> 3 = 31, shifted left by 10 to 0x7C00 and
    // stored low byte first; the 6 bytes are padded to 8.
    const struct {
        int bits;
        std::size_t tableEntries;
        std::vector<BYTE> row;
    } cases[] = {
        {1, 2, {0x40, 0, 0, 0}},                        // black 0, white 1, red nearer black
        {4, 16, {0x9F, 0x00, 0, 0}},                    // red 9, white 15, black 0
        {8, 256, {9, 15, 0, 0}},                        // the standard colours come first
        {16, 0, {0x00, 0x7C, 0xFF, 0x7F, 0, 0, 0, 0}},  // 5-5-5
    };
    for (const auto& c : cases) {
        const std::vector<BYTE> file = EncodeBmpFile(picture, c.bits);
        // Table entries take 4 bytes each, so 16 colours put the pixels at 118, and 16-bit pixels,
        // having no table, start right at 54.
        const std::size_t offset = 54 + c.tableEntries * 4;
        ASSERT_EQ(file.size(), offset + c.row.size()) << c.bits;
        EXPECT_EQ(Le32(file, 2), file.size());
        EXPECT_EQ(Le32(file, 10), offset);
        EXPECT_EQ(Le16(file, 28), c.bits);
        EXPECT_EQ(std::vector<BYTE>(file.begin() + offset, file.end()), c.row) << c.bits;
    }
    // The 4-bit table: entry 9 is red, written blue-green-red-zero.
    const std::vector<BYTE> file = EncodeBmpFile(picture, 4);
    EXPECT_EQ(std::vector<BYTE>(file.begin() + 54 + 36, file.begin() + 54 + 40),
              (std::vector<BYTE>{0, 0, 255, 0}));
}

TEST(BitmapFiles, NothingIsWrittenForANullPictureOrAMissingFolder)
{
    const std::string path = TestPath("空.bmp");
    EXPECT_EQ(SaveBitmapToBmpFile(QImage(), path), FALSE);
    EXPECT_FALSE(Exists(path));
    // A file that cannot be created has to be reported as FALSE too.
    EXPECT_EQ(SaveBitmapToBmpFile(QImage(2, 2, QImage::Format_RGB32), TestPath("no-folder/a.bmp")), FALSE);
}

TEST(BitmapFiles, DibWithColoursUsedKeepsThatManyTableEntries)
{
    std::vector<BYTE> dib = PackedDib(2, 2, 8, 16, 16);
    HGLOBAL block = BlockOf(dib);
    const std::string path = TestPath("dib.bmp");
    ASSERT_EQ(SaveDibToBmpFile(block, path), TRUE);
    GlobalFree(block);

    const std::vector<BYTE> file = ReadFile(path);
    // 14 + 40 + 64 + 8 = 126 bytes. A full table of 256 entries would be wrong here, since the
    // header says 16.
    ASSERT_EQ(file.size(), 14 + 40 + 16 * 4 + 2 * 4u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(Le32(file, 2), file.size());
    EXPECT_EQ(Le32(file, 10), 14 + 40 + 16 * 4u);
    PutLe32(dib, 20, 8);  // the image-size field is filled in: 2 rows of 4 bytes
    EXPECT_EQ(std::vector<BYTE>(file.begin() + 14, file.end()), dib);
}

TEST(BitmapFiles, DibThatDoesNotHoldWhatItsHeaderSaysIsRefused)
{
    std::vector<std::pair<const char*, std::vector<BYTE>>> cases;
    std::vector<BYTE> dib = PackedDib(2, 2, 8, 16, 16);
    cases.push_back({"one byte short", std::vector<BYTE>(dib.begin(), dib.end() - 1)});
    cases.push_back({"shorter than a header", std::vector<BYTE>(dib.begin(), dib.begin() + 39)});
    // Zero colours used means the full table for the depth: 256 entries need 1024 bytes, far more
    // than the 112 of this whole block.
    cases.push_back({"no colours-used, so 256 entries", PackedDib(2, 2, 8, 0, 16)});
    // 0x40000000 entries of 4 bytes wrap to 0 in 32 bits, so a size worked out that way would seem
    // to fit.
    cases.push_back({"huge colours-used", PackedDib(2, 2, 8, 0x40000000, 16)});
    // Starts from the sound DIB each time, so a case is refused for its one changed field and
    // nothing else.
    auto changed = [&](std::size_t at, std::uint32_t value) {
        std::vector<BYTE> copy = dib;
        PutLe32(copy, at, value);
        return copy;
    };
    cases.push_back({"header size beyond the block", changed(0, 1000)});
    cases.push_back({"header size too small", changed(0, 12)});
    cases.push_back({"zero width", changed(4, 0)});
    // As with the colours, the row bytes times this height do not fit in 32 bits.
    cases.push_back({"huge height", changed(8, 0x7FFFFFFF)});
    cases.push_back({"compressed", changed(16, 1)});
    // The 32-bit write also covers the low half of the compression field, which stays 0, so only
    // the bit count is wrong.
    cases.push_back({"odd bit count", changed(14, 7)});
    for (const auto& [what, bytes] : cases) {
        HGLOBAL block = BlockOf(bytes);
        const std::string path = TestPath("bad.bmp");
        EXPECT_EQ(SaveDibToBmpFile(block, path), FALSE) << what;
        // A refusal must come before the file is created, so that no empty or partial file is
        // left.
        EXPECT_FALSE(Exists(path)) << what;
        GlobalFree(block);
    }
    EXPECT_EQ(SaveDibToBmpFile(nullptr, TestPath("null.bmp")), FALSE);
}

}  // namespace
