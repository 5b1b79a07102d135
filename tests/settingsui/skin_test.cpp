/*
 * Loads the standard skin and checks its two colours and its strip of small pictures, then checks
 * how a picture from an image list is laid on a background colour. Transparency is tested by
 * drawing on a chosen background and counting or reading pixels. Background colours are given with
 * red in the lowest byte, so 0x0000FF is red.
 */
#include "settingsui/skin.h"

#include "controls/artwork.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Pixels of the image that are not of the colour.
int PixelsOtherThan(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) != colour ? 1 : 0;
    return count;
}

}  // namespace

TEST(Skin, LoadsTheSmallPicturesWithRedTransparent)
{
    CSkin skin;
    ASSERT_TRUE(skin.Load("标准"));
    EXPECT_EQ(skin.m_color1, 0xC45224u);
    EXPECT_EQ(skin.m_color2, 0xF7CEADu);
    ASSERT_EQ(skin.m_smallImages.size(), 21);
    for (const QPixmap& image : skin.m_smallImages) EXPECT_EQ(image.size(), QSize(16, 16));
    // The chat windows' tool-button pictures are drawn; the strip's red shows nowhere.
    for (int index : {1, 2, 3, 4, 8, 15, 18, 19, 20}) {
        const QImage onRed = GetImageListBitmap(skin.m_smallImages, index, 0x0000FF);
        const QImage onWhite = GetImageListBitmap(skin.m_smallImages, index, 0xFFFFFF);
        EXPECT_GT(PixelsOtherThan(onRed, QColor(255, 0, 0)), 20) << index;
        // A picture has 16 x 16 = 256 pixels, so a count of 256 means that not one is pure red.
        EXPECT_EQ(PixelsOtherThan(onWhite, QColor(255, 0, 0)), 256) << index;
    }
}

TEST(Skin, ImageListBitmapShowsTheBackgroundWhereTheImageIsTransparent)
{
    QImage half(4, 4, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    half.setPixelColor(1, 1, Qt::green);
    const ImageList list{QPixmap::fromImage(half)};
    const QImage bitmap = GetImageListBitmap(list, 0, 0x0000FF);
    ASSERT_EQ(bitmap.size(), QSize(4, 4));
    EXPECT_EQ(bitmap.pixelColor(1, 1), QColor(Qt::green));
    EXPECT_EQ(bitmap.pixelColor(0, 0), QColor(255, 0, 0));
    // The list holds one picture at index 0, so both indexes lie just outside it and give a null
    // image.
    for (int index : {-1, 1}) EXPECT_TRUE(GetImageListBitmap(list, index, 0).isNull()) << index;
}
