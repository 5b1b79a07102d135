#include "controls/gradient_button.h"

#include "common/settings.h"
#include "controls/app_settings.h"
#include "controls/drawing_kit.h"
#include "controls/mouse_over_tracker.h"
#include "controls/page_caption.h"
#include "fake_app_links.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

COLORREF At(const QImage& image, int x, int y)
{
    return ToColorRef(image.pixelColor(x, y));
}

// Pixels of the button's caption colour between two columns of its middle rows.
int CountColour(const QImage& image, COLORREF colour, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += At(image, x, y) == colour;
    return count;
}

// Pixels that are clearly blue (anti-aliased text included).
int CountBlue(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.blue() > c.red() + 60 && c.blue() > c.green() + 60;
        }
    }
    return count;
}

class GradientButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        button.resize(80, 24);
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button, kPatience.count()));
    }
    QImage Render() { return button.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    CGradientButton button{QStringLiteral("OK")};
};

TEST_F(GradientButtonTest, IdleFaceFrameAndCaption)
{
    const QImage image = Render();
    // Frame all round in the frame colour.
    for (QPoint p :
         {QPoint(0, 0), QPoint(79, 0), QPoint(0, 23), QPoint(79, 23), QPoint(40, 0), QPoint(40, 23)})
        EXPECT_EQ(At(image, p.x(), p.y()), 0xE99494u) << p.x() << "," << p.y();
    // Gradient from the top colour (row 0, under the frame) to the bottom colour (row 23): the rows
    // just inside the frame are one step away from the ends.
    EXPECT_EQ(At(image, 3, 1), RGB(0xE8, 0xE8, 0xFF));
    const int idle = 0xE8 + (0xD3 - 0xE8) * 22 / 23;  // step 22 of 23
    EXPECT_EQ(At(image, 3, 22), RGB(idle, idle, 0xFF));
    // Caption centred, in the text colour.
    const QRect middle(30, 6, 20, 12);
    EXPECT_GT(CountColour(image, 0x933E1E, middle), 5);
    EXPECT_EQ(CountColour(image, 0x933E1E, QRect(1, 1, 20, 22)), 0);
}

TEST_F(GradientButtonTest, HoverAndPressedLightenTheBottom)
{
    QTest::mouseMove(&button, QPoint(40, 12));
    QImage hovered = Render();
    const int lit = 0xE8 + (0xFF - 0xE8) * 22 / 23;
    EXPECT_EQ(At(hovered, 3, 22), RGB(lit, lit, 0xFF));

    // Pressed alone is enough, with the mouse gone.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_NE(At(Render(), 3, 22), At(hovered, 3, 22));
    button.setDown(true);
    EXPECT_EQ(At(Render(), 3, 22), At(hovered, 3, 22));
}

TEST_F(GradientButtonTest, DisabledNeverLightsAndDrawsGreyText)
{
    const COLORREF idleBottom = At(Render(), 3, 22);
    button.setEnabled(false);
    QTest::mouseMove(&button, QPoint(40, 12));
    button.setDown(true);
    const QImage image = Render();
    EXPECT_EQ(At(image, 3, 22), idleBottom);
    EXPECT_EQ(CountColour(image, 0x933E1E, QRect(30, 6, 20, 12)), 0);
    EXPECT_GT(CountColour(image, GetSysColor(COLOR_GRAYTEXT), QRect(30, 6, 20, 12)), 5);
}

TEST_F(GradientButtonTest, SkinColoursAreReadAtEveryPaint)
{
    FakeAppLinks app;
    CSettings settings;
    app.m_pSettings = &settings;
    settings.ChatBkColor1 = RGB(10, 20, 30);
    settings.ChatBkColor2 = RGB(10, 20, 30);
    settings.ChatMsgWndFrameClr = RGB(200, 0, 0);
    settings.ChatFontColor = RGB(0, 0, 255);
    QImage image = Render();
    EXPECT_EQ(At(image, 0, 0), RGB(200, 0, 0));
    EXPECT_EQ(At(image, 3, 12), RGB(10, 20, 30));
    EXPECT_GT(CountColour(image, RGB(0, 0, 255), QRect(30, 6, 20, 12)), 5);

    settings.ChatMsgWndFrameClr = RGB(0, 200, 0);  // a skin change: only a repaint
    EXPECT_EQ(At(Render(), 0, 0), RGB(0, 200, 0));
}

TEST(MouseOverTracker, HandsTheLeaveOverBetweenWatchedWidgets)
{
    QWidget first, second;
    CMouseOverTracker tracker;
    tracker.Attach(&first, TRACK_REPAINT);
    EXPECT_TRUE(first.hasMouseTracking());
    EXPECT_TRUE(tracker.OnMouseMove());
    EXPECT_FALSE(tracker.OnMouseMove());         // already hovering
    EXPECT_FALSE(tracker.OnMouseMove(&second));  // handed over, still hovering
    EXPECT_TRUE(tracker.IsHovering());
    EXPECT_FALSE(tracker.OnMouseLeave(&first));  // the old widget's leave no longer counts
    EXPECT_TRUE(tracker.IsHovering());
    EXPECT_TRUE(tracker.OnMouseLeave(&second));
    EXPECT_FALSE(tracker.IsHovering());
    EXPECT_FALSE(tracker.OnMouseLeave(&second));
}

TEST(PageCaption, StretchesTheArtworkAndWritesBlue)
{
    const QImage bitmap = CPageCaptionStatic::CaptionBitmap();
    ASSERT_EQ(bitmap.size(), QSize(12, 32));
    for (const QString& text : {QString(), QStringLiteral("General settings")}) {
        CPageCaptionStatic caption(text);
        caption.resize(240, 64);
        const QImage image = caption.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The right end shows the artwork stretched to twice its height.
        for (int y : {0, 20, 40, 63})
            EXPECT_EQ(image.pixel(239, y), bitmap.pixel(11, y / 2) | 0xFF000000u) << y;
        const int blue = CountBlue(image, QRect(0, 20, 120, 24));
        if (text.isEmpty())
            EXPECT_EQ(blue, 0);
        else
            EXPECT_GT(blue, 10);  // left-aligned, vertically centred
        EXPECT_EQ(CountBlue(image, QRect(0, 0, 240, 10)), 0);
        EXPECT_EQ(CountBlue(image, QRect(140, 0, 100, 64)), 0);
    }
}

}  // namespace
