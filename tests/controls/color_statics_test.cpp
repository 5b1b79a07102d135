// The swatch button and the button-like statics of the more-colours dialog.
#include "controls/color_math.h"
#include "controls/fo_color_button.h"
#include "controls/fo_custom_static.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Renders the widget into an image without it having to be shown.
QImage Grab(QWidget& widget)
{
    return widget.grab().toImage();
}

TEST(ColorStaticsTest, SwatchShowsNewAboveStartAndIgnoresFocus)
{
    CFOColorButton swatch;
    swatch.resize(100, 60);
    // The new colour comes first and the starting one second. At a height of 60, y = 10 falls in
    // the upper half (red) and y = 50 in the lower (green).
    swatch.SetColors(0x0000FF, 0x00FF00);
    const QImage idle = Grab(swatch);
    EXPECT_EQ(ToColorRef(idle.pixelColor(50, 10)), 0x0000FFu);
    EXPECT_EQ(ToColorRef(idle.pixelColor(50, 50)), 0x00FF00u);
    swatch.setFocus();
    swatch.setDown(true);
    // Compares complete images, so a pressed look drawn anywhere in the swatch would fail.
    EXPECT_EQ(Grab(swatch), idle);
}

TEST(ColorStaticsTest, IdealSizeHoldsTheContentAndTheMargins)
{
    CFOCustomStatic empty;
    // With no content only the margins remain, 9 in each direction. Text adds its extent plus 2,
    // so an extent of 24 by 15 would give 35 by 26.
    EXPECT_EQ(empty.GetIdealSize(), QSize(9, 9));
    CFOCustomStatic text;
    text.setText(QStringLiteral("Pick"));
    const QSize extent = text.GetTextExtent(text.text());
    EXPECT_EQ(text.GetIdealSize(), QSize(extent.width() + 2 + 9, extent.height() + 2 + 9));
}

TEST(ColorStaticsTest, ImageStaticPlacesImagesBeforeTheText)
{
    CFOImageStatic picker;
    picker.setText(QStringLiteral("Pick"));
    const QRect area(0, 0, 120, 30);
    QRect images, text;
    picker.LayoutContent(area, images, text);
    EXPECT_TRUE(images.isEmpty());  // without images the text is laid out alone, centred vertically
    EXPECT_EQ(text.left(), 0);
    EXPECT_EQ(text.top(), (30 - text.height()) / 2);

    EXPECT_EQ(picker.LoadImages(340, -1, 0xFFFFFF), 0);
    EXPECT_EQ(picker.GetImageCount(), 1);
    picker.LayoutContent(area, images, text);
    EXPECT_EQ(images.left(), 0);
    // QRect::right() is the last column inside, so the + 1 gives the first free one: a 16 pixel
    // image ends at 15 and the text starts at 16 plus the gap.
    EXPECT_EQ(text.left(), images.right() + 1 + picker.m_nTextGap);
    EXPECT_EQ(picker.LoadImages(999999, -1, 0), -1);
}

}  // namespace
