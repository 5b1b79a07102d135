// Cutting GIFs into frames and the animated picture control that plays them.
#include "media/gif_frames.h"
#include "media/gif_picture_ctrl.h"

#include "common/bitmap_files.h"
#include "common/gif_writer.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Header and screen of w x h with a two-colour global table (black, white), background index 0.
std::string Screen(const char* version = "GIF89a", int w = 4, int h = 2)
{
    std::string gif = version;
    gif += {static_cast<char>(w), 0, static_cast<char>(h), 0, static_cast<char>(0x80), 0, 0};
    gif += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
    return gif;
}
const std::string kControl("\x21\xF9\x04\x0C\x07\x00\x00\x00", 8);  // disposal 3, delay 7
const std::string kComment("\x21\xFE\x02hi\x00", 6);
const std::string kLoop("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
const std::string kText("\x21\x01\x0C" "012345678901" "\x01x\x00", 18);
// A 1 x 1 image at (left, 1).
std::string Image(int left)
{
    return std::string("\x2C", 1) + std::string{static_cast<char>(left), 0, 1, 0, 1, 0, 1, 0, 0} +
           std::string("\x02\x02\x44\x01\x00", 5);
}

std::vector<GifFrameData> Frames(const std::string& gif, int* count = nullptr)
{
    GifBlockParser parser;
    EXPECT_TRUE(parser.Attach(reinterpret_cast<const BYTE*>(gif.data()), static_cast<DWORD>(gif.size())));
    if (count != nullptr) *count = parser.CountFrames();
    parser.RewindBlocks();
    std::vector<GifFrameData> frames;
    GifFrameData frame;
    while (parser.ExtractFrame(&frame)) frames.push_back(frame);
    return frames;
}

std::string Bytes(const std::vector<BYTE>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

QImage Filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

}  // namespace

TEST(GifFrames, AFrameHoldsItsControlExtensionThroughItsImage)
{
    const std::string head = Screen();
    int count = 0;
    const auto frames = Frames(head + kLoop + kControl + kComment + Image(2) + ";", &count);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(frames.size(), 1u);
    // The loop extension before the first frame belongs to no frame.
    EXPECT_EQ(Bytes(frames[0].gif), head + kControl + kComment + Image(2) + ";");
    EXPECT_EQ(frames[0].delay, 7u);
    EXPECT_EQ(frames[0].disposal, 3u);
    EXPECT_EQ(frames[0].left, 2);
    EXPECT_EQ(frames[0].width, 1);
}

TEST(GifFrames, ImagesWithoutControlTextFramesAndCutOffData)
{
    const std::string head = Screen("GIF87a");
    int count = 0;
    auto frames = Frames(head + Image(0) + Image(3) + ";", &count);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(frames.size(), 2u);
    for (const GifFrameData& frame : frames) {
        EXPECT_EQ(frame.delay, kGifNoDelay);
        EXPECT_EQ(frame.disposal, 0u);
    }
    EXPECT_EQ(Bytes(frames[1].gif), head + Image(3) + ";");

    // A plain text block is a frame of its own, keeping the size and place of the frame before it.
    frames = Frames(head + Image(3) + kControl + kText + ";", &count);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(Bytes(frames[1].gif), head + kControl + kText + ";");
    EXPECT_EQ(frames[1].left, 3);

    // The last image cut short: the frames before it stay, nothing past the end is read.
    const std::string whole = head + Image(0) + kControl + Image(1);
    for (std::size_t cut = whole.size() - 1; cut > head.size() + Image(0).size(); --cut) {
        SCOPED_TRACE(cut);
        frames = Frames(whole.substr(0, cut), &count);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(frames.size(), 1u);
    }
    // An unrecognised block ends the walk.
    frames = Frames(head + Image(0) + "\x21\x55" + Image(1) + ";", &count);
    EXPECT_EQ(count, 1);
}

TEST(GifFrames, OnlyTheTwoGifVersionsAreWalked)
{
    GifBlockParser parser;
    const std::string other = Screen("GIF88a") + Image(0) + ";";
    EXPECT_FALSE(parser.Attach(reinterpret_cast<const BYTE*>(other.data()), static_cast<DWORD>(other.size())));
    const std::string shortTable = Screen().substr(0, 15);
    EXPECT_FALSE(parser.Attach(reinterpret_cast<const BYTE*>(shortTable.data()), 15));
}

class GifPictureCtrlTest : public ::testing::Test {
protected:
    BOOL Load(const std::string& bytes)
    {
        return control.Load(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    }
    CGifPictureCtrl control;
};

TEST_F(GifPictureCtrlTest, AnAnimationIsScaledIntoTheMaximumSizeAndCentred)
{
    struct Case {
        int w, h, max;
        int frameW, frameH, offsetX, offsetY;
    };
    for (const Case& c : {Case{200, 100, 100, 100, 50, 0, 25}, Case{50, 50, 75, 50, 50, 12, 12}}) {
        SCOPED_TRACE(c.w);
        control.SetMaxSize(c.max, c.max);
        ASSERT_TRUE(Load(EncodeAnimatedGif({Filled(c.w, c.h, Qt::red), Filled(c.w, c.h, Qt::blue)}, 10)));
        EXPECT_TRUE(control.IsAnimated());
        ASSERT_EQ(control.Frames().size(), 2u);
        const GifFrame& frame = control.Frames()[1];
        EXPECT_EQ(frame.width, c.frameW);
        EXPECT_EQ(frame.height, c.frameH);
        EXPECT_EQ(frame.offsetX, c.offsetX);
        EXPECT_EQ(frame.offsetY, c.offsetY);
        EXPECT_EQ(frame.picture.pixelColor(frame.width / 2, frame.height / 2), QColor(Qt::blue));
        EXPECT_EQ(control.size(), QSize(c.max, c.max));
    }
}

TEST_F(GifPictureCtrlTest, PlayingStopsAndResumesWhereItStopped)
{
    // A black background colour shows as white when asked.
    control.blackBackgroundAsWhite = TRUE;
    ASSERT_TRUE(Load(EncodeAnimatedGif({Filled(20, 10, Qt::red), Filled(20, 10, Qt::blue), Filled(20, 10, Qt::green)}, 1)));
    EXPECT_EQ(control.FrameBuffer().pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(control.size(), QSize(20, 10));
    EXPECT_FALSE(control.Draw());  // an animation starts: nothing drawn at once
    ASSERT_TRUE(PumpUntil([&] { return control.IsPlaying() != 0; }));
    std::vector<QRgb> seen;
    ASSERT_TRUE(PumpUntil([&] {
        const QRgb now = control.FrameBuffer().pixel(10, 5);
        if (seen.empty() || seen.back() != now) seen.push_back(now);
        return seen.size() >= 4;
    }));
    control.StopAnimation();
    EXPECT_FALSE(control.IsPlaying());
    // Stopped on a frame that stays shown, and the next run starts with that frame again.
    const QColor colours[] = {Qt::red, Qt::blue, Qt::green};
    const int stoppedAt = control.CurrentFrame();
    ASSERT_GE(stoppedAt, 0);
    ASSERT_LT(stoppedAt, 3);
    EXPECT_EQ(control.FrameBuffer().pixelColor(10, 5), colours[stoppedAt]);
    control.Draw();
    ASSERT_TRUE(PumpUntil([&] { return control.IsPlaying() != 0; }));
    control.StopAnimation();

    // Loading anew stops and empties first.
    control.Draw();
    ASSERT_TRUE(PumpUntil([&] { return control.IsPlaying() != 0; }));
    const std::vector<BYTE> bmp = EncodeBmpFile(Filled(8, 8, Qt::yellow), 24);
    EXPECT_TRUE(control.Load(bmp.data(), static_cast<DWORD>(bmp.size())));
    EXPECT_FALSE(control.IsPlaying());
    EXPECT_FALSE(control.IsAnimated());
}

TEST_F(GifPictureCtrlTest, StillPicturesShowAtTheirSizeOrFitTheMaximumInsideABorder)
{
    // A GIF of one image is a still picture of its logical screen's size.
    ASSERT_TRUE(Load(EncodeAnimatedGif({Filled(30, 20, Qt::blue)}, 0)));
    EXPECT_FALSE(control.IsAnimated());
    EXPECT_TRUE(control.Draw());
    EXPECT_EQ(control.size(), QSize(30, 20));
    EXPECT_EQ(control.FrameBuffer().pixelColor(15, 10), QColor(Qt::blue));

    control.SetMaxSize(40, 40);
    control.SetBorderColor(RGB(255, 0, 0));
    const std::vector<BYTE> wide = EncodeBmpFile(Filled(160, 80, Qt::green), 24);
    ASSERT_TRUE(control.Load(wide.data(), static_cast<DWORD>(wide.size())));
    control.SetBkColor(RGB(0, 0, 0));
    EXPECT_TRUE(control.Draw());
    const QImage shown = control.FrameBuffer();
    EXPECT_EQ(shown.size(), QSize(40, 40));
    EXPECT_EQ(shown.pixelColor(20, 1), QColor(Qt::red));     // the border
    EXPECT_EQ(shown.pixelColor(20, 20), QColor(Qt::green));  // shrunk to 40 x 20, centred
    EXPECT_EQ(shown.pixelColor(20, 5), QColor(Qt::white));   // inside the border, off the picture
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::black));    // the background

    const std::string junk = "GIF88a not a picture";
    EXPECT_FALSE(Load(junk));
    EXPECT_FALSE(control.Draw());
}
