/*
 * Tests the path built from a picture id, storing a file under that path, the packed DIB block in
 * global memory, and the animated GIF writer. The file tests work in a fresh folder where the data
 * folders are created first. The image tests encode generated pictures, decode them again and
 * compare pixels, with Qt's readers as the judge for GIF and BMP. Blocks from BitmapToDib belong
 * to the caller, who frees them with GlobalFree.
 */
#include "common/bitmap_files.h"
#include "common/data_folders.h"
#include "common/gif_writer.h"
#include "common/packed_dib.h"
#include "common/picture_files.h"
#include "platform/file_system.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include <filesystem>

namespace {

// One byte is enough, since the search accepts a file that is no valid picture.
void Touch(const std::string& path)
{
    ASSERT_TRUE(WriteFileAtomically(path, "x"));
}

}  // namespace

TEST(PictureFiles, PathsAndTheSearchOrder)
{
    const std::string work = FreshTestFolder();
    ASSERT_TRUE(CreateDataFolders(work));
    const std::string root = work + "/tovik/";
    // With FALSE the path is built though no such file exists yet; the id becomes eight lower-case
    // hex digits. With TRUE a file has to be found, so the empty folders give an empty text.
    EXPECT_EQ(GetPictureFilePath(work, 0xab, kPictureGif, FALSE, "RecvFace"), root + "RecvFace/000000ab.gif");
    EXPECT_EQ(GetPictureFilePath(work, 0xab, kPictureJpeg, FALSE, "SendFace"), root + "SendFace/000000ab.jpg");
    EXPECT_EQ(GetPictureFilePath(work, 0xab, kPictureBmp, TRUE, ""), "");

    // Files are added from the lowest priority up, so a changed result shows which folder wins:
    // CustomFace before RecvFace before SendFace.
    Touch(root + "SendFace/000000ab.bmp");
    Touch(root + "RecvFace/000000ab.bmp");
    EXPECT_EQ(GetPictureFilePath(work, 0xab, kPictureBmp, TRUE, ""), root + "RecvFace/000000ab.bmp");
    Touch(root + "CustomFace/000000ab.bmp");
    EXPECT_EQ(GetPictureFilePath(work, 0xab, kPictureBmp, TRUE, ""), root + "CustomFace/000000ab.bmp");

    // Built-in faces: only GIFs of the 96 ids from 0xF000.
    Touch(root + "CustomFace/1.gif");
    Touch(root + "CustomFace/96.gif");
    // The file number is the id minus 0xF000 plus 1: 0xF05F gives 95 + 1 = 96, and 0xF060 would be
    // 97, past the range.
    EXPECT_EQ(GetPictureFilePath(work, 0xF000, kPictureGif, TRUE, ""), root + "CustomFace/1.gif");
    EXPECT_EQ(GetPictureFilePath(work, 0xF05F, kPictureGif, TRUE, ""), root + "CustomFace/96.gif");
    EXPECT_EQ(GetPictureFilePath(work, 0xF060, kPictureGif, TRUE, ""), "");
    EXPECT_EQ(GetPictureFilePath(work, 0xF000, kPictureBmp, TRUE, ""), "");
}

TEST(PictureFiles, StoringNeverReplacesAFile)
{
    const std::string work = FreshTestFolder();
    ASSERT_TRUE(CreateDataFolders(work));
    ASSERT_TRUE(WriteFileAtomically(work + "/a.GIF", "first"));
    // 1 means stored, 2 that a file for this id was already there and was kept, 0 that nothing was
    // stored. The new name gets the extension in lower case.
    EXPECT_EQ(StorePictureFile(work, work + "/a.GIF", 0x1234, "GIF", kSendFaceFolder), 1);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(work + "/tovik/SendFace/00001234.gif", bytes));
    EXPECT_EQ(bytes, "first");
    ASSERT_TRUE(WriteFileAtomically(work + "/b.gif", "second"));
    EXPECT_EQ(StorePictureFile(work, work + "/b.gif", 0x1234, "gif", kSendFaceFolder), 2);
    ASSERT_TRUE(ReadWholeFile(work + "/tovik/SendFace/00001234.gif", bytes));
    EXPECT_EQ(bytes, "first");
    EXPECT_EQ(StorePictureFile(work, work + "/b.gif", 0x1, "gif", 3), 0);
    EXPECT_EQ(StorePictureFile(work, work + "/missing.gif", 0x2, "gif", kRecvFaceFolder), 0);
}

TEST(PackedDib, RoundTripAndDamagedBlocks)
{
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    // The odd pixel sits in the last column of the bottom row, so a wrong row order or row padding
    // would move it.
    picture.setPixelColor(4, 2, QColor(250, 0, 0));
    HGLOBAL dib = BitmapToDib(picture, 24);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(GlobalSize(dib), 40u + 3 * 16);  // header and three rows of 15 bytes padded to 16
    const QImage back = DibToBitmap(dib);
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_EQ(back.pixelColor(4, 2), QColor(250, 0, 0));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(10, 200, 30));

    GlobalBlock* shortBlock = GlobalAllocZeroed(20);
    EXPECT_TRUE(DibToBitmap(shortBlock).isNull());
    EXPECT_TRUE(DibToBitmap(nullptr).isNull());
    GlobalFree(shortBlock);

    // A header that promises far more rows than the block holds gives no picture.
    HGLOBAL huge = BitmapToDib(picture, 24);
    BYTE* header = GlobalLock(huge);
    // Offsets 4 and 8 are the header's width and height, low byte first: 0x0186A0 is 100000. The
    // fourth byte is already 0 from the small original value.
    for (int field : {4, 8}) {
        header[field] = 0xA0;
        header[field + 1] = 0x86;
        header[field + 2] = 0x01;  // 100000
    }
    GlobalUnlock(huge);
    EXPECT_TRUE(DibToBitmap(huge).isNull());
    GlobalFree(huge);
    GlobalFree(dib);
}

// A 24-bit bitmap is read from its rows: the picture is the one the BMP file reader gives, padded
// rows and bottom-up order included.
TEST(PackedDib, A24BitBitmapReadsAsItsFile)
{
    // Width 5 needs one byte of row padding (15 to 16), width 8 none (24).
    for (int width : {5, 8}) {
        QImage picture(width, 3, QImage::Format_RGB32);
        // The colour depends on both x and y and stays within 0 to 255, so swapped rows, columns
        // or channels would show.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) picture.setPixelColor(x, y, QColor(x * 30, y * 80, 200 - x * 10));
        HGLOBAL dib = BitmapToDib(picture, 24);
        const std::vector<BYTE> file = EncodeBmpFile(picture, 24);
        const QImage read = QImage::fromData(file.data(), static_cast<int>(file.size()), "BMP");
        const QImage back = DibToBitmap(dib);
        EXPECT_EQ(back.format(), read.format());
        EXPECT_EQ(back, read);
        EXPECT_EQ(back, picture);
        GlobalFree(dib);
    }
}

TEST(GifWriter, FramesReadBackWithTheirColoursAndTransparency)
{
    std::vector<QImage> frames;
    for (const QColor colour : {QColor(255, 0, 0), QColor(0, 0, 255)}) {
        QImage frame(30, 20, QImage::Format_ARGB32);
        frame.fill(colour);
        frame.setPixelColor(0, 0, Qt::transparent);
        frames.push_back(frame);
    }
    const std::string file = EncodeAnimatedGif(frames, 45);
    QByteArray bytes(file.data(), static_cast<qsizetype>(file.size()));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "gif");
    ASSERT_TRUE(reader.supportsAnimation());
    EXPECT_EQ(reader.imageCount(), 2);
    // Qt reports an endless loop as -1.
    EXPECT_EQ(reader.loopCount(), -1);
    for (const QColor expected : {QColor(255, 0, 0), QColor(0, 0, 255)}) {
        const QImage frame = reader.read();
        ASSERT_EQ(frame.size(), QSize(30, 20));
        EXPECT_EQ(frame.pixelColor(29, 19), expected);
        EXPECT_EQ(frame.pixelColor(0, 0).alpha(), 0);
    }
    // No frames, or frames of unequal size, give an empty text.
    EXPECT_EQ(EncodeAnimatedGif({}, 10), "");
    EXPECT_EQ(EncodeAnimatedGif({QImage(2, 2, QImage::Format_RGB32), QImage(3, 2, QImage::Format_RGB32)}, 10), "");
}

TEST(GifWriter, LargeNoisyFramesStayDecodable)
{
    // Enough distinct runs to fill the code table and start it again.
    QImage frame(200, 200, QImage::Format_RGB32);
    // A fixed seed gives the same noise on each run; the unsigned product wraps at 32 bits.
    quint32 seed = 7;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            seed = seed * 1103515245 + 12345;
            frame.setPixel(x, y, qRgb((seed >> 8) & 0xFF, (seed >> 16) & 0xFF, (seed >> 24) & 0xFF));
        }
    const std::string file = EncodeAnimatedGif({frame}, 10);
    QByteArray bytes(file.data(), static_cast<qsizetype>(file.size()));
    QBuffer buffer(&bytes);
    const QImage back = QImageReader(&buffer, "gif").read();
    ASSERT_EQ(back.size(), frame.size());
    // A GIF frame's palette has at most 256 colours, so the noise comes back close but not exact.
    // The last pixel shows that decoding reached the end.
    for (const QPoint at : {QPoint(0, 0), QPoint(123, 77), QPoint(199, 199)}) {
        const QColor original = frame.pixelColor(at);
        const QColor read = back.pixelColor(at);
        EXPECT_NEAR(read.red(), original.red(), 26) << at.x() << "," << at.y();
        EXPECT_NEAR(read.blue(), original.blue(), 26) << at.x() << "," << at.y();
    }
}
