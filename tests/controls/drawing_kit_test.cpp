/*
 * Checks the drawing helpers by painting into small in-memory images and comparing single pixels
 * with exact colours. The colour tests go through the packed HLS form and back, where truncation
 * to bytes decides the expected numbers. The fill tests look at pixels just inside and just
 * outside the filled rectangle. The buffer and selector tests rest on scope: their effect or their
 * clean-up comes when the object is destroyed, so inner braces mark the moment after which results
 * are read.
 */
#include "controls/drawing_kit.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// RGB32 stores full 8-bit channels without transparency, so painted colours can be compared
// exactly.
QImage Canvas(int w, int h, QColor fill = Qt::white)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

COLORREF At(const QImage& image, int x, int y)
{
    return ToColorRef(image.pixelColor(x, y));
}

TEST(ColourMath, HlsOfTheNamedColours)
{
    // The packed value holds saturation, luminance and hue from high byte to low. Hue is scaled
    // from 360 degrees to 255 and truncated: 240 * 255 / 360 = 170 = 0xAA, and 180 gives 127 =
    // 0x7F. Pure colours have luminance 127.5, stored as 0x7F.
    struct Case {
        COLORREF colour;
        DWORD hls;
    } cases[] = {
        {RGB(255, 255, 255), 0x00FF00},  // luminance 255, no saturation, hue 0
        {RGB(0, 0, 0), 0x000000},
        {RGB(255, 0, 0), 0xFF7FFF},    // 360 degrees is not reduced: hue byte 255
        {RGB(0, 255, 255), 0xFF7F7F},  // green and blue tie: the blue formula gives 180 degrees
        {RGB(0, 0, 255), 0xFF7FAA},    // 240 degrees
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorToHls(c.colour), c.hls) << std::hex << c.colour;
}

TEST(ColourMath, ZeroSaturationIsTheGreyOfTheLuminanceByte)
{
    // Without saturation the hue byte has no effect, so three different hues must give the same
    // grey.
    for (DWORD hue : {0u, 0x55u, 0xFFu})
        EXPECT_EQ(HlsToColor(0x008000 | hue), RGB(0x80, 0x80, 0x80));
    EXPECT_EQ(HlsToColor(0x00FF00), RGB(255, 255, 255));
}

TEST(ColourMath, RoundTripsStayWithinTruncation)
{
    for (COLORREF colour : {RGB(212, 208, 200), RGB(10, 36, 106), RGB(0x1E, 0x3E, 0x93), RGB(255, 0, 0)}) {
        const COLORREF back = HlsToColor(ColorToHls(colour));
        // An adjustment by zero still passes through HLS, so it equals the round trip and not
        // necessarily the original colour.
        EXPECT_EQ(AdjustColor(colour, 0, 0), back);
        EXPECT_NEAR(GetRValue(back), GetRValue(colour), 3);
        EXPECT_NEAR(GetGValue(back), GetGValue(colour), 3);
        EXPECT_NEAR(GetBValue(back), GetBValue(colour), 3);
    }
}

TEST(ColourMath, AdjustMovesLuminanceAndSaturationByPercent)
{
    EXPECT_EQ(AdjustColor(RGB(0, 0, 0), 50, 0), RGB(127, 127, 127));         // 0 + 255 * 50 / 100
    EXPECT_EQ(AdjustColor(RGB(255, 255, 255), -18, 0), RGB(209, 209, 209));  // 255 * 82 / 100
    EXPECT_EQ(AdjustColor(RGB(255, 255, 255), 100, 0), RGB(255, 255, 255));
    EXPECT_EQ(AdjustColor(RGB(255, 0, 0), -100, 0), RGB(0, 0, 0));
    EXPECT_EQ(AdjustColor(RGB(255, 0, 0), 0, -100), RGB(127, 127, 127));  // no saturation left: grey
    // A lighter highlight keeps its hue.
    const COLORREF light = AdjustColor(RGB(10, 36, 106), 70, -57);
    // The low byte is the hue, and it must come through the second conversion unchanged.
    EXPECT_EQ(ColorToHls(light) & 0xFF, ColorToHls(RGB(10, 36, 106)) & 0xFF);
    EXPECT_GT(GetBValue(light), 200);
}

TEST(GradientFill, LinearModesCarryTheEndColoursExactly)
{
    const COLORREF a = RGB(0xE8, 0xE8, 0xFF);
    const COLORREF b = RGB(0x10, 0x80, 0x20);
    for (int mode : {GRADIENT_HORIZONTAL, GRADIENT_VERTICAL}) {
        QImage image = Canvas(40, 30);
        {
            // The inner scope destroys the painter, which finishes the drawing before the pixels
            // are read.
            QPainter dc(&image);
            EXPECT_TRUE(GradientFillRect(dc, QRect(5, 4, 20, 10), mode, a, b));
        }
        EXPECT_EQ(At(image, 5, 4), a);
        // The rectangle covers x from 5 to 5 + 20 - 1 = 24 and y from 4 to 13, so this is its last
        // pixel and must hold the end colour itself, not a step short of it.
        EXPECT_EQ(At(image, 24, 13), b);
        if (mode == GRADIENT_HORIZONTAL) {
            EXPECT_EQ(At(image, 5, 13), a);  // whole first column
            EXPECT_EQ(At(image, 24, 4), b);  // whole last column
        } else {
            EXPECT_EQ(At(image, 24, 4), a);  // whole top row
            EXPECT_EQ(At(image, 5, 13), b);  // whole bottom row
        }
        // One pixel left, right and below the rectangle: the white background must survive.
        EXPECT_EQ(At(image, 4, 4), RGB(255, 255, 255));
        EXPECT_EQ(At(image, 25, 13), RGB(255, 255, 255));
        EXPECT_EQ(At(image, 5, 14), RGB(255, 255, 255));
    }
}

TEST(GradientFill, CentreModeHasColour1AtTheCornersAndStaysInside)
{
    const COLORREF outer = RGB(0, 0, 0);
    const COLORREF centre = RGB(200, 100, 240);
    QImage image = Canvas(30, 30);
    {
        QPainter dc(&image);
        // The area covers x 5 to 24 and y 5 to 16. Two steps of 16 from the centre colour towards
        // black give 200 - 25 = 175, 100 - 12 = 88 and 240 - 30 = 210, each share cut to an
        // integer.
        EXPECT_TRUE(GradientFillRect(dc, QRect(5, 5, 20, 12), GRADIENT_CENTRE, outer, centre));
    }
    for (QPoint corner : {QPoint(5, 5), QPoint(24, 5), QPoint(5, 16), QPoint(24, 16)})
        EXPECT_EQ(At(image, corner.x(), corner.y()), outer) << corner.x() << "," << corner.y();
    // The four centre pixels lie two steps (of half width + half height = 16) from colour2.
    EXPECT_EQ(At(image, 14, 10), RGB(200 - 200 * 2 / 16, 100 - 100 * 2 / 16, 240 - 240 * 2 / 16));
    EXPECT_EQ(At(image, 14, 10), At(image, 15, 11));  // mirrored halves
    for (QPoint outside : {QPoint(4, 5), QPoint(5, 4), QPoint(0, 0), QPoint(25, 17)})
        EXPECT_EQ(At(image, outside.x(), outside.y()), RGB(255, 255, 255));
}

TEST(GradientFill, EqualColoursFillSolidAndUnknownModesPaintNothing)
{
    QImage image = Canvas(20, 20);
    {
        QPainter dc(&image);
        // Mode 7 is not a known mode, yet equal colours succeed with it, so the mode matters only
        // when the colours differ.
        EXPECT_TRUE(GradientFillRect(dc, QRect(2, 2, 5, 5), 7, RGB(1, 2, 3), RGB(1, 2, 3)));
        EXPECT_FALSE(GradientFillRect(dc, QRect(10, 10, 5, 5), 7, RGB(1, 2, 3), RGB(4, 5, 6)));
    }
    EXPECT_EQ(At(image, 2, 2), RGB(1, 2, 3));
    EXPECT_EQ(At(image, 6, 6), RGB(1, 2, 3));
    EXPECT_EQ(At(image, 7, 7), RGB(255, 255, 255));
    EXPECT_EQ(At(image, 12, 12), RGB(255, 255, 255));
}

TEST(BufferedDC, ReachesTheTargetOnlyAtTheEndAndOnlyInsideItsArea)
{
    QImage image = Canvas(40, 40);
    QPainter target(&image);
    {
        CBufferedDC dc(target, QRect(10, 10, 10, 10));
        dc.fillRect(QRect(0, 0, 40, 40), Qt::red);  // target coordinates, clipped to the area
        // The red is still in the buffer here; the target receives it when dc goes out of scope at
        // the closing brace.
        EXPECT_EQ(At(image, 15, 15), RGB(255, 255, 255));
    }
    target.end();
    EXPECT_EQ(At(image, 10, 10), RGB(255, 0, 0));
    EXPECT_EQ(At(image, 19, 19), RGB(255, 0, 0));
    EXPECT_EQ(At(image, 9, 10), RGB(255, 255, 255));
    EXPECT_EQ(At(image, 20, 20), RGB(255, 255, 255));
}

TEST(BufferedDC, AnEmptyAreaMeansTheClipBox)
{
    QImage image = Canvas(40, 40);
    QPainter target(&image);
    target.setClipRect(QRect(5, 6, 7, 8));
    {
        CBufferedDC dc(target, QRect());
        // The clip box replaces the empty area. It ends at 5 + 7 - 1 = 11 and 6 + 8 - 1 = 13, so
        // (12, 14) below stays white.
        EXPECT_EQ(dc.Area(), QRect(5, 6, 7, 8));
        dc.fillRect(QRect(0, 0, 40, 40), Qt::blue);
    }
    target.end();
    EXPECT_EQ(At(image, 5, 6), RGB(0, 0, 255));
    EXPECT_EQ(At(image, 11, 13), RGB(0, 0, 255));
    EXPECT_EQ(At(image, 12, 14), RGB(255, 255, 255));
}

TEST(Selectors, RestoreExactlyWhatTheyReplaced)
{
    QImage image = Canvas(10, 10);
    QPainter dc(&image);
    const QPen pen(Qt::green, 3);
    const QBrush brush(Qt::yellow);
    QFont font = UiFont(20, FW_NORMAL);
    dc.setPen(pen);
    dc.setBrush(brush);
    dc.setFont(font);
    {
        // Each selector remembers what it replaced and puts it back on destruction. They are
        // destroyed in reverse order, which matters as both p and f change the pen: f gives back
        // the pen set by p, then p gives back the original.
        CPenSelector p(dc, RGB(1, 2, 3));
        EXPECT_EQ(dc.pen().color(), QColor(1, 2, 3));
        EXPECT_EQ(dc.pen().width(), 1);
        // A second colour must not overwrite the remembered pen, or the check after the scope
        // would find the wrong one.
        p.SetColor(RGB(4, 5, 6));
        EXPECT_EQ(dc.pen().color(), QColor(4, 5, 6));
        CBrushSelector b(dc, HOLLOW_BRUSH_COLOR);
        EXPECT_EQ(dc.brush().style(), Qt::NoBrush);
        b.SetColor(RGB(7, 8, 9));
        EXPECT_EQ(dc.brush().color(), QColor(7, 8, 9));
        CStockFontSelector f(dc, 0x100 | DEFAULT_GUI_FONT, RGB(9, 9, 9));  // only the low byte counts
        EXPECT_EQ(dc.font().pixelSize(), 12);
        EXPECT_EQ(dc.pen().color(), QColor(9, 9, 9));
    }
    EXPECT_EQ(dc.pen(), pen);
    EXPECT_EQ(dc.brush(), brush);
    EXPECT_EQ(dc.font(), font);
    {
        CBoldFontSelector bold(dc, true);
        EXPECT_EQ(FontWeightOf(dc.font()), FW_BOLD);
        CBoldFontSelector again(dc, true);  // already bold: nothing replaced
        // Unwinding passes through every state: this one returns to bold, the middle one has
        // nothing to undo and the first restores the original font.
        CBoldFontSelector normal(dc, false);
        EXPECT_EQ(FontWeightOf(dc.font()), FW_NORMAL);
    }
    EXPECT_EQ(dc.font(), font);
    {
        CStockFontSelector f(dc, DEFAULT_GUI_FONT);  // keeps the text colour
        EXPECT_EQ(dc.pen(), pen);
    }
}

TEST(SystemServices, VersionClassAndCaptureOfNothing)
{
    EXPECT_EQ(GetOsVersionClass(), 5);
    EXPECT_LT(GetOsVersionClass(), OS_CLASS_NT_XP);
    // An empty rectangle yields a null pixmap, which callers can test for.
    EXPECT_TRUE(CaptureScreenRect(QRect()).isNull());
}

}  // namespace
