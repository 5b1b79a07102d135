#include "transfer/screen_image_coding.h"

#include "common/jpeg_memory.h"
#include "common/packed_dib.h"
#include "transfer/lz_classic_coders.h"
#include "transfer/lzw_codec.h"
#include "transfer/screen_frame_decoder.h"
#include "transfer/screen_image_encoder.h"
#include "transfer/stream_compressors.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<BYTE> Bytes(const HGLOBAL block)
{
    std::vector<BYTE> bytes(GlobalSize(block));
    if (!bytes.empty()) std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
    GlobalUnlock(block);
    return bytes;
}

// Takes ownership of a block and hands back its bytes; an empty vector for a null block.
std::vector<BYTE> Take(HGLOBAL block)
{
    std::vector<BYTE> bytes = Bytes(block);
    GlobalFree(block);
    return bytes;
}

std::vector<BYTE> RandomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<BYTE> bytes(count);
    for (BYTE& b : bytes) b = static_cast<BYTE>(random());
    return bytes;
}

// Text-like data with long repeats and some noise, as screen rows give.
std::vector<BYTE> MixedBytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<BYTE> bytes;
    const std::string words[] = {"desktop ", "window ", "\xff\xff\xff\x00", "pixel row ", "\x12\x34\x56"};
    while (bytes.size() < count) {
        if (random() % 7 == 0) {
            bytes.push_back(static_cast<BYTE>(random()));
            continue;
        }
        const std::string& word = words[random() % 5];
        const std::size_t repeat = 1 + random() % 40;
        for (std::size_t i = 0; i < repeat && bytes.size() < count; ++i)
            for (char c : word)
                if (bytes.size() < count) bytes.push_back(static_cast<BYTE>(c));
    }
    return bytes;
}

// A desktop-like picture: flat areas, edges and a gradient.
QImage DesktopPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    QPainter painter(&picture);
    painter.fillRect(10, 10, width / 2, height / 2, Qt::white);
    painter.setPen(Qt::black);
    for (int y = 20; y < height / 2; y += 12) painter.drawLine(20, y, width / 2 - 20, y);
    for (int x = 0; x < width; ++x) painter.fillRect(x, height - 20, 1, 20, QColor(x * 255 / width, 128, 60));
    return picture;
}

std::vector<BYTE> LzwCode(const std::vector<BYTE>& in)
{
    std::vector<BYTE> out(LzwMaxOutputSize(static_cast<int>(in.size())));
    out.resize(LzwCompress(in.data(), static_cast<UINT>(in.size()), out.data()));
    return out;
}

int LzwDecode(const std::vector<BYTE>& stream, std::vector<BYTE>& out)
{
    out.assign(stream.size() >= 8 ? LzwReadHeader(stream.data()) : 0, 0);
    return LzwDecompress(stream.data(), static_cast<UINT>(stream.size()), out.data());
}

TEST(LzwCodec, RestoresWhatItCoded)
{
    const std::vector<std::vector<BYTE>> inputs = {
        {'a'}, {'a', 'b'}, std::vector<BYTE>(1000, 'x'), RandomBytes(5000, 1),
        // Long enough to reuse the dictionary several times over.
        MixedBytes(300000, 2), RandomBytes(70000, 3)};
    for (const auto& in : inputs) {
        SCOPED_TRACE(in.size());
        const std::vector<BYTE> stream = LzwCode(in);
        ASSERT_LE(stream.size(), static_cast<std::size_t>(LzwMaxOutputSize(static_cast<int>(in.size()))));
        std::vector<BYTE> out;
        ASSERT_EQ(LzwDecode(stream, out), kLzwOk);
        EXPECT_EQ(out, in);
    }
}

TEST(LzwCodec, EqualBytesGrowOneEntryPerCode)
{
    // Codes for 1, 2, ... 44 bytes and the last 10: 45 codes of 9 bits.
    const std::vector<BYTE> stream = LzwCode(std::vector<BYTE>(1000, 'x'));
    EXPECT_EQ(stream.size(), 12u + (45 * 9 + 7) / 8);
}

TEST(LzwCodec, EmptyInputIsAHeaderThatDoesNotDecode)
{
    const std::vector<BYTE> stream = LzwCode({});
    ASSERT_EQ(stream.size(), 12u);
    EXPECT_EQ(std::string(stream.begin(), stream.begin() + 4), "LZW!");
    EXPECT_EQ(std::vector<BYTE>(stream.begin() + 4, stream.end()), std::vector<BYTE>(8, 0));
    std::vector<BYTE> out;
    EXPECT_EQ(LzwDecode(stream, out), kLzwTooShort);
}

TEST(LzwCodec, RefusesForeignAndDamagedStreams)
{
    const std::vector<BYTE> in = MixedBytes(20000, 4);
    const std::vector<BYTE> good = LzwCode(in);
    std::vector<BYTE> out;

    std::vector<BYTE> foreign = good;
    foreign[0] = 'X';
    EXPECT_EQ(LzwReadHeader(foreign.data()), 0u);
    out.assign(in.size(), 0);
    EXPECT_EQ(LzwDecompress(foreign.data(), static_cast<UINT>(foreign.size()), out.data()), kLzwNotLzw);

    std::vector<BYTE> badCrc = good;
    badCrc[8] ^= 1;
    EXPECT_EQ(LzwDecode(badCrc, out), kLzwCrcMismatch);
    EXPECT_EQ(out, in);  // the data decode all the same

    std::vector<BYTE> cut(good.begin(), good.begin() + good.size() / 2);
    EXPECT_EQ(LzwDecode(cut, out), kLzwEndsEarly);

    // The first code (9 bits, least significant first from each byte's top) names entry 511, which
    // does not exist yet.
    std::vector<BYTE> undefined = LzwCode({'a', 'b'});
    undefined[12] = 0xFF;
    undefined[13] |= 0x80;
    EXPECT_EQ(LzwDecode(undefined, out), kLzwBadCode);

    // A header that claims less than the codes give must not let them write past it.
    std::vector<BYTE> shortClaim = LzwCode(std::vector<BYTE>(1000, 'x'));
    shortClaim[4] = 100;
    shortClaim[5] = 0;
    EXPECT_NE(LzwDecode(shortClaim, out), kLzwOk);
}

TEST(LzStreamCompressor, CodesEqualBytesAsTwoLiteralsAndDoublingMatches)
{
    // 0 01100001 | 0 01100001 | 1 0 0 (length 2 from 0) | 1 10 1 00 (length 4 from 0)
    const std::vector<BYTE> in(8, 'a');
    std::vector<BYTE> out(in.size() + 16);
    CLzStreamCompressor compressor;
    ASSERT_EQ(compressor.Compress(in.data(), 8, out.data()), 4);
    EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + 4), (std::vector<BYTE>{0x30, 0x98, 0x66, 0x80}));
    std::vector<BYTE> back(8);
    ASSERT_TRUE(compressor.Decompress(back.data(), 8, out.data(), 4));
    EXPECT_EQ(back, in);
}

TEST(LzStreamCompressor, GivesUpWhereNothingIsGained)
{
    CLzStreamCompressor compressor;
    std::vector<BYTE> out(65536 + 16);
    const std::vector<BYTE> two = {'a', 'b'};
    EXPECT_EQ(compressor.Compress(two.data(), 2, out.data()), 0);
    const std::vector<BYTE> noise = RandomBytes(4096, 5);
    EXPECT_EQ(compressor.Compress(noise.data(), 4096, out.data()), 0);
    std::vector<BYTE> tooLong(65537);
    EXPECT_EQ(compressor.Compress(tooLong.data(), 65537, out.data()), -1);
    EXPECT_FALSE(compressor.Decompress(tooLong.data(), 65537, out.data(), 10));
}

TEST(LzStreamCompressor, RestoresChunksAndRefusesDamage)
{
    CLzStreamCompressor compressor;
    for (const std::vector<BYTE>& in : {MixedBytes(65536, 6), MixedBytes(1000, 7), std::vector<BYTE>(65536, 0)}) {
        std::vector<BYTE> out(in.size() + 16);
        const int coded = compressor.Compress(in.data(), static_cast<int>(in.size()), out.data());
        ASSERT_GT(coded, 0);
        std::vector<BYTE> back(in.size());
        ASSERT_TRUE(compressor.Decompress(back.data(), static_cast<int>(in.size()), out.data(), coded));
        EXPECT_EQ(back, in);
        // Cut short, or asked for more than was coded: refused, never read or written outside.
        EXPECT_FALSE(compressor.Decompress(back.data(), static_cast<int>(in.size()), out.data(), coded / 2));
        std::vector<BYTE> more(in.size() + 100);
        EXPECT_FALSE(compressor.Decompress(more.data(), static_cast<int>(more.size()), out.data(), coded));
    }
    // A match reaching past the bytes restored so far: one literal, then 2 bytes from position 0.
    const std::vector<BYTE> bad = {0x30, 0xC0};
    std::vector<BYTE> back(3);
    EXPECT_FALSE(compressor.Decompress(back.data(), 3, bad.data(), 2));
}

struct ChunkHeader {
    unsigned plain, stored;
};

ChunkHeader HeaderAt(const std::vector<BYTE>& block, std::size_t at)
{
    return {block[at] | (block[at + 1] << 8u), block[at + 2] | (block[at + 3] << 8u)};
}

TEST(ScreenLzBlocks, CutIntoChunksOf64KiB)
{
    {
        // Exactly one chunk, compressible: plainLength 0 stands for 65536.
        const std::vector<BYTE> coded = Take(LzCompressGlobal(GlobalBlockOf(MixedBytes(65536, 8))));
        ASSERT_GE(coded.size(), 4u);
        EXPECT_EQ(HeaderAt(coded, 0).plain, 0u);
        EXPECT_EQ(coded.size(), 4u + HeaderAt(coded, 0).stored);
    }
    {
        // A raw chunk of 65536 bytes has both lengths 0; the shorter raw rest has both equal.
        const std::vector<BYTE> noise = RandomBytes(65536 + 300, 9);
        HGLOBAL block = GlobalBlockOf(noise);
        const std::vector<BYTE> coded = Take(LzCompressGlobal(block));
        ASSERT_EQ(coded.size(), noise.size() + 8);
        EXPECT_EQ(HeaderAt(coded, 0).plain, 0u);
        EXPECT_EQ(HeaderAt(coded, 0).stored, 0u);
        EXPECT_EQ(HeaderAt(coded, 65540).plain, 300u);
        EXPECT_EQ(HeaderAt(coded, 65540).stored, 300u);
        HGLOBAL codedBlock = GlobalBlockOf(coded);
        EXPECT_EQ(Take(LzDecompressGlobal(codedBlock)), noise);
        GlobalFree(codedBlock);
        GlobalFree(block);
    }
}

TEST(ScreenLzBlocks, DamagedBlockKeepsWhatDecoded)
{
    const std::vector<BYTE> in = MixedBytes(65536 * 2, 10);
    HGLOBAL block = GlobalBlockOf(in);
    std::vector<BYTE> coded = Take(LzCompressGlobal(block));
    GlobalFree(block);
    const std::size_t second = 4 + HeaderAt(coded, 0).stored;
    coded.resize(second + 10);  // the second chunk is cut
    HGLOBAL damaged = GlobalBlockOf(coded);
    const std::vector<BYTE> back = Take(LzDecompressGlobal(damaged));
    GlobalFree(damaged);
    EXPECT_EQ(back, std::vector<BYTE>(in.begin(), in.begin() + 65536));
}

TEST(ClassicCoders, LzssMatchesIntoTheSpacesBeforeTheText)
{
    const std::vector<BYTE> in = {' ', ' ', ' ', ' ', ' ', 'a', 'b'};
    const std::vector<BYTE> coded = Take(CLzssCoder().Encode(in.data(), static_cast<int>(in.size())));
    ASSERT_FALSE(coded.empty());
    EXPECT_EQ(coded[0] & 1, 0);  // the first item is a match, not a literal
    EXPECT_EQ(Take(CLzssCoder().Decode(coded.data(), static_cast<int>(coded.size()))), in);
}

TEST(ClassicCoders, LzariStartsWithTheLength)
{
    const std::vector<BYTE> in = MixedBytes(70000, 11);
    const std::vector<BYTE> coded = Take(CLzariCoder().Encode(in.data(), static_cast<int>(in.size())));
    ASSERT_GE(coded.size(), 5u);
    EXPECT_EQ(coded[0] | (coded[1] << 8) | (coded[2] << 16) | (coded[3] << 24), 70000);
    const BYTE four[4] = {1, 0, 0, 0};
    EXPECT_EQ(CLzariCoder().Decode(four, 4), nullptr);
    // An absurd length is refused before memory is taken for it.
    std::vector<BYTE> huge = coded;
    huge[3] = 0x7F;
    EXPECT_EQ(CLzariCoder().Decode(huge.data(), static_cast<int>(huge.size())), nullptr);
}

TEST(ClassicCoders, RestoreWhatTheyCoded)
{
    for (const std::vector<BYTE>& in : {std::vector<BYTE>{'q'}, MixedBytes(100000, 12), RandomBytes(20000, 13),
                                        std::vector<BYTE>(9000, 0)}) {
        SCOPED_TRACE(in.size());
        const int n = static_cast<int>(in.size());
        const std::vector<BYTE> lzss = Take(CLzssCoder().Encode(in.data(), n));
        EXPECT_EQ(Take(CLzssCoder().Decode(lzss.data(), static_cast<int>(lzss.size()))), in);
        const std::vector<BYTE> lzari = Take(CLzariCoder().Encode(in.data(), n));
        EXPECT_EQ(Take(CLzariCoder().Decode(lzari.data(), static_cast<int>(lzari.size()))), in);
    }
}

TEST(ScreenImageCoding, EveryNumberRestoresTheDesktop)
{
    const QImage desktop = DesktopPicture(300, 200);
    for (int bits : {1, 4, 8, 24}) {
        HGLOBAL dib = BitmapToDib(desktop, bits);
        const std::vector<BYTE> plain = Bytes(dib);
        for (UINT compression : {0u, 1u, 2u, 4u, 5u, 9u}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, compression " + std::to_string(compression));
            HGLOBAL coded = EncodeScreenImage(dib, compression);
            ASSERT_NE(coded, nullptr);
            if (compression != 0 && compression != 9) EXPECT_LT(GlobalSize(coded), plain.size());
            EXPECT_EQ(Take(DecodeScreenImage(coded, compression)), plain);
            GlobalFree(coded);
        }
        GlobalFree(dib);
    }
    EXPECT_EQ(EncodeScreenImage(nullptr, kScreenLz), nullptr);
    HGLOBAL empty = GlobalAllocZeroed(0);
    for (UINT compression = 0; compression <= 5; ++compression) EXPECT_EQ(EncodeScreenImage(empty, compression), nullptr);
    GlobalFree(empty);
}

TEST(ScreenImageCoding, JpegExpandsPalettesAndComesBackAs24Bits)
{
    const QImage desktop = DesktopPicture(160, 120);
    for (int bits : {1, 4, 24}) {
        SCOPED_TRACE(bits);
        HGLOBAL dib = BitmapToDib(desktop, bits);
        HGLOBAL jpeg = JpegCompressGlobal(dib);
        ASSERT_NE(jpeg, nullptr);
        const std::vector<BYTE> jpegBytes = Bytes(jpeg);
        EXPECT_EQ(jpegBytes[0], 0xFF);
        EXPECT_EQ(jpegBytes[1], 0xD8);
        HGLOBAL back = JpegDecompressGlobal(jpeg);
        const QImage shown = DibToBitmap(back);
        ASSERT_EQ(shown.size(), desktop.size());
        const QImage source = DibToBitmap(dib);
        // Quality 100: every sampled pixel stays close to the source's.
        for (QPoint at : {QPoint(5, 5), QPoint(100, 26), QPoint(150, 110), QPoint(80, 112)}) {
            const QColor a = source.pixelColor(at), b = shown.pixelColor(at);
            EXPECT_NEAR(a.red(), b.red(), 12);
            EXPECT_NEAR(a.green(), b.green(), 12);
            EXPECT_NEAR(a.blue(), b.blue(), 12);
        }
        GlobalFree(back);
        GlobalFree(jpeg);
        GlobalFree(dib);
    }
    const std::vector<BYTE> notJpeg = {'L', 'Z', 'W', '!', 0, 0, 0, 0};
    HGLOBAL block = GlobalBlockOf(notJpeg);
    EXPECT_EQ(JpegDecompressGlobal(block), nullptr);
    EXPECT_EQ(LzwDecompressGlobal(block), nullptr);
    GlobalFree(block);
}

// The bitmap's own rows go to the JPEG coder: the result is the JPEG of the picture the bitmap holds,
// also where rows are padded to four bytes.
TEST(ScreenImageCoding, JpegOfA24BitBitmapIsTheJpegOfItsPicture)
{
    for (int width : {160, 161}) {
        SCOPED_TRACE(width);
        HGLOBAL dib = BitmapToDib(DesktopPicture(width, 121), 24);
        const QImage picture = DibToBitmap(dib).convertToFormat(QImage::Format_RGB888);
        std::vector<BYTE> rgb;
        for (int y = 0; y < picture.height(); ++y)
            rgb.insert(rgb.end(), picture.constScanLine(y), picture.constScanLine(y) + width * 3);
        std::vector<BYTE> expected(rgb.size() + 5000);
        DWORD size = static_cast<DWORD>(expected.size());
        ASSERT_TRUE(RgbToJpegMemory(rgb.data(), expected.data(), width, 121, TRUE, 100, &size));
        expected.resize(size);
        EXPECT_EQ(Take(JpegCompressGlobal(dib)), expected);
        GlobalFree(dib);
    }
}

// Pictures in a row, some equal to the one before, some changed in one pixel or in size, in one coding
// or switching: each block is the one the picture alone codes to.
TEST(ScreenImageEncoder, GivesWhatEachPictureCodesTo)
{
    const QImage desktop = DesktopPicture(400, 300);
    QImage touched = desktop;
    touched.setPixelColor(200, 150, Qt::red);
    const QImage pictures[] = {desktop, desktop, touched, desktop, desktop.copy(0, 0, 400, 200), desktop};
    for (UINT compression : {0u, 1u, 2u, 3u, 4u, 5u}) {
        CScreenImageEncoder encoder;
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE("compression " + std::to_string(compression) + ", picture " + std::to_string(i));
            HGLOBAL dib = BitmapToDib(pictures[i], 24);
            const std::vector<BYTE> alone = Take(EncodeScreenImage(dib, compression));
            ASSERT_FALSE(alone.empty());
            EXPECT_EQ(Take(encoder.Encode(dib, compression)), alone);
            const UINT other = compression == 1 ? 2 : 1;
            if (i == 3) {
                EXPECT_EQ(Take(encoder.Encode(dib, other)), Take(EncodeScreenImage(dib, other)));
            }
            GlobalFree(dib);
        }
    }
    CScreenImageEncoder encoder;
    EXPECT_EQ(encoder.Encode(nullptr, kScreenLz), nullptr);
}

}  // namespace

// A peer's block of a few hundred kilobytes that would decode to more than any desktop is refused
// before memory is taken for it: one small chunk of a 64 KiB run, repeated.
TEST(ScreenLzBlocks, ABlockThatWouldDecodeBeyondAnyDesktopIsRefused)
{
    HGLOBAL run = GlobalBlockOf(std::vector<BYTE>(65536, 0));
    const std::vector<BYTE> chunk = Take(LzCompressGlobal(run));
    GlobalFree(run);
    ASSERT_LT(chunk.size(), 200u);
    std::vector<BYTE> bomb;
    const std::size_t chunks = kMaxDecodedImage / 65536 + 1;
    for (std::size_t i = 0; i < chunks; ++i) bomb.insert(bomb.end(), chunk.begin(), chunk.end());
    HGLOBAL block = GlobalBlockOf(bomb);
    EXPECT_EQ(LzDecompressGlobal(block), nullptr);
    bomb.resize(chunk.size() * 3);  // a real picture's few chunks decode as before
    HGLOBAL within = GlobalBlockOf(bomb);
    HGLOBAL decoded = LzDecompressGlobal(within);
    EXPECT_EQ(GlobalSize(decoded), 3u * 65536);
    GlobalFree(decoded);
    GlobalFree(within);
    GlobalFree(block);
}

// The viewer decodes only pictures of a desktop's size, whatever the coding: the bound holds for the
// JPEG's own header and for the bitmap a lossless coding restores.
TEST(ScreenFrameDecoder, PicturesBeyondThePixelBoundAreNotDecoded)
{
    constexpr std::uint64_t kBound = 64 * 48;
    struct Case {
        int width, height;
        UINT compression;
        bool decoded;
    };
    const Case cases[] = {
        {64, 48, kScreenJpeg, true}, {65, 48, kScreenJpeg, false}, {64, 48, kScreenLz, true},
        {64, 49, kScreenLz, false},  {64, 48, kScreenRaw, true},   {48, 65, kScreenRaw, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " coded " + std::to_string(c.compression));
        HGLOBAL dib = BitmapToDib(DesktopPicture(c.width, c.height), 24);
        HGLOBAL coded = EncodeScreenImage(dib, c.compression);
        const QImage picture = DecodeScreenPicture(coded, c.compression, kBound);
        EXPECT_EQ(picture.isNull(), !c.decoded);
        if (c.decoded) EXPECT_EQ(picture.size(), QSize(c.width, c.height));
        GlobalFree(coded);
        GlobalFree(dib);
    }
}

// Frames are decoded on the decoder's own thread, one at a time: one that comes while the last is not
// shown yet is dropped, and the next after Shown is taken again.
TEST(ScreenFrameDecoder, DecodesAwayFromTheCallerAndSkipsFramesUntilTheLastIsShown)
{
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<QImage> pictures;
    std::thread::id decodedOn;
    ScreenFrameDecoder decoder;
    decoder.onDecoded = [&](QImage picture) {
        std::lock_guard<std::mutex> guard(lock);
        pictures.push_back(std::move(picture));
        decodedOn = std::this_thread::get_id();
        arrived.notify_all();
    };
    HGLOBAL dib = BitmapToDib(DesktopPicture(120, 90), 24);
    const auto frame = [&] { return EncodeScreenImage(dib, kScreenJpeg); };
    const auto waitFor = [&](std::size_t count) {
        std::unique_lock<std::mutex> guard(lock);
        return arrived.wait_for(guard, std::chrono::seconds(10), [&] { return pictures.size() >= count; });
    };

    EXPECT_TRUE(decoder.Submit(frame(), kScreenJpeg));
    EXPECT_FALSE(decoder.Submit(frame(), kScreenJpeg));  // still decoding, or decoded and not shown
    ASSERT_TRUE(waitFor(1));
    EXPECT_FALSE(decoder.Submit(frame(), kScreenJpeg));
    EXPECT_NE(decodedOn, std::this_thread::get_id());
    EXPECT_EQ(pictures[0].size(), QSize(120, 90));

    decoder.Shown();
    EXPECT_TRUE(decoder.Submit(frame(), kScreenJpeg));
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(pictures.size(), 2u);
    // A frame that does not decode still ends its turn with a null picture.
    decoder.Shown();
    EXPECT_TRUE(decoder.Submit(GlobalBlockOf(std::vector<BYTE>{1, 2, 3}), kScreenJpeg));
    ASSERT_TRUE(waitFor(3));
    EXPECT_TRUE(pictures[2].isNull());
    GlobalFree(dib);
}
