/*
 * Checks how the list's header paints itself, by grabbing it and comparing single pixels or the
 * span of columns that hold text colour. The fixture's two columns put fixed x positions under
 * test: the items fill 0 to 59 and 60 to 139, and the rest of the 300 pixel wide list lies to
 * their right. Colours come from the application's settings when there are some, and from defaults
 * otherwise. The last tests send mouse events to the header's viewport and look at the pressed
 * picture and the recorded hot item.
 */
#include "controls/skinned_header.h"

#include "common/settings.h"
#include "controls/color_math.h"
#include "controls/skinned_list.h"
#include "controls/system_colors.h"
#include "fake_app_links.h"
#include "ink_pixels.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

namespace {

// The number beside it is a COLORREF, which holds blue in its highest byte, while QColor takes red
// first; hence the reversed order here and below.
const QColor kDefaultBackground(0xE8, 0xE8, 0xFF);  // 0xFFE8E8
const QColor kDefaultText(0x1E, 0x3E, 0x93);        // 0x933E1E

class SkinnedHeaderTest : public ::testing::Test {
protected:
    SkinnedHeaderTest()
    {
        list.resize(300, 120);
        list.setColumnCount(2);
        list.setHorizontalHeaderLabels({"Name", "Host"});
        // The widths fix the sample points used below: the separators fall on 60 - 1 = 59 and 60 +
        // 80 - 1 = 139, and the empty part begins at 140.
        list.setColumnWidth(0, 60);
        list.setColumnWidth(1, 80);
        list.show();
    }

    CSkinHeaderCtrl* Header() { return list.GetHeaderCtrl(); }
    QImage Render() { return Header()->grab().toImage(); }
    int Height() { return Header()->height(); }

    const QColor shadow = ToQColor(GetSysColor(COLOR_BTNSHADOW));
    const QColor highlight = ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    CSkinListCtrl list;
};

TEST_F(SkinnedHeaderTest, ItemsAreFlatCellsWithASeparatorAndTheRestIsARaisedCell)
{
    const QImage image = Render();
    const int h = Height();
    // The checks need a top row, a bottom row and a middle that are apart from each other.
    ASSERT_GT(h, 4);
    // An item's face covers its frame but for the last column, the separator.
    EXPECT_EQ(image.pixelColor(50, 1), kDefaultBackground);
    EXPECT_EQ(image.pixelColor(0, h / 2), kDefaultBackground);
    EXPECT_EQ(image.pixelColor(59, h / 2), shadow);
    EXPECT_EQ(image.pixelColor(139, h / 2), shadow);
    // Right of the last item: highlight at top and left, shadow at the bottom, face inside.
    EXPECT_EQ(image.pixelColor(140, 0), highlight);
    EXPECT_EQ(image.pixelColor(140, h / 2), highlight);
    EXPECT_EQ(image.pixelColor(200, 0), highlight);
    EXPECT_EQ(image.pixelColor(200, h - 1), shadow);
    EXPECT_EQ(image.pixelColor(200, h / 2), kDefaultBackground);
}

TEST_F(SkinnedHeaderTest, WithoutItemsTheWholeWidthIsOneRaisedCell)
{
    // With no items the raised cell starts at column 0 instead of 140.
    list.setColumnCount(0);
    const QImage image = Render();
    const int h = Height();
    EXPECT_EQ(image.pixelColor(0, 0), highlight);
    EXPECT_EQ(image.pixelColor(0, h / 2), highlight);
    EXPECT_EQ(image.pixelColor(image.width() / 2, 0), highlight);
    EXPECT_EQ(image.pixelColor(image.width() / 2, h - 1), shadow);
    EXPECT_EQ(image.pixelColor(image.width() / 2, h / 2), kDefaultBackground);
}

TEST_F(SkinnedHeaderTest, CaptionsSitInsideTheirMarginsAndFollowTheAlignment)
{
    list.horizontalHeaderItem(1)->setTextAlignment(Qt::AlignRight);
    const QImage image = Render();
    // The range stops at 58 to leave out the separator in column 59.
    const auto [left0, right0] = InkSpan(image, kDefaultText, 0, 58);
    ASSERT_GE(left0, 5);
    EXPECT_LE(left0, 7);
    const auto [left1, right1] = InkSpan(image, kDefaultText, 60, 138);
    // Ink starting more than 20 pixels into the item shows that the caption has left the left
    // margin; its end must lie between 131 and 134.
    ASSERT_GT(left1, 60 + 20);
    EXPECT_LE(right1, 139 - 5);
    EXPECT_GE(right1, 139 - 8);

    list.horizontalHeaderItem(1)->setTextAlignment(Qt::AlignHCenter);
    const auto [centreLeft, centreRight] = InkSpan(Render(), kDefaultText, 60, 138);
    // The item covers 60 to 139, so its middle is 99.5. The tolerance leaves room for the shape of
    // the letters.
    EXPECT_NEAR((centreLeft + centreRight) / 2.0, 99.5, 3);
}

TEST_F(SkinnedHeaderTest, ALongCaptionIsCutShortInsideItsItem)
{
    list.horizontalHeaderItem(0)->setText("A very long caption & more");
    const auto [left, right] = InkSpan(Render(), kDefaultText, 0, 59);
    // The full text is far wider than the 60 pixel item, so its ink must stay between the margins,
    // from 5 to 54.
    ASSERT_GE(left, 5);
    EXPECT_LE(right, 59 - 5);
}

TEST_F(SkinnedHeaderTest, SkinColoursAreReadAtEveryPaint)
{
    FakeAppLinks app;
    CSettings settings;
    app.m_pSettings = &settings;
    settings.ChatBkColor1 = RGB(0x10, 0x20, 0x30);
    settings.ChatFontColor = RGB(0xFF, 0x00, 0x00);
    QImage image = Render();
    EXPECT_EQ(image.pixelColor(50, 1), QColor(0x10, 0x20, 0x30));
    // InkSpan gives -1 when the colour is not found, so any other value shows that the caption is
    // drawn in the new font colour.
    EXPECT_NE(InkSpan(image, QColor(0xFF, 0, 0), 0, 58).first, -1);

    // Nothing tells the header about the change; the next paint alone has to bring the new colour.
    settings.ChatBkColor1 = RGB(0x40, 0x50, 0x60);
    EXPECT_EQ(Render().pixelColor(50, 1), QColor(0x40, 0x50, 0x60));
}

TEST_F(SkinnedHeaderTest, AHeldItemLooksPressedOnlyWhileTheCursorIsOverIt)
{
    QWidget* area = Header()->viewport();
    const int h = Height();
    // Column 100 lies in the second item, whose frame begins at 60.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(100, h / 2));
    QImage image = Render();
    // Pressed: a shadow frame on all sides, the face one pixel further in.
    EXPECT_EQ(image.pixelColor(60, h / 2), shadow);
    EXPECT_EQ(image.pixelColor(100, 0), shadow);
    EXPECT_EQ(image.pixelColor(0, h / 2), kDefaultBackground);  // the other item is not pressed

    // Off the item, onto another item or beyond the last one: nothing looks pressed.
    for (int x : {20, 250}) {
        QTest::mouseMove(area, QPoint(x, h / 2));
        image = Render();
        EXPECT_EQ(image.pixelColor(60, h / 2), kDefaultBackground);
        EXPECT_EQ(image.pixelColor(0, h / 2), kDefaultBackground);
    }

    QTest::mouseMove(area, QPoint(100, h / 2));
    // Coming back brings the pressed look again, because the item stays held until the button is
    // released.
    EXPECT_EQ(Render().pixelColor(60, h / 2), shadow);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(100, h / 2));
    // The cursor has not moved, so it is the release alone that ends the pressed look.
    EXPECT_EQ(Render().pixelColor(60, h / 2), kDefaultBackground);
}

TEST_F(SkinnedHeaderTest, TheItemUnderTheMouseIsRecorded)
{
    QWidget* area = Header()->viewport();
    QTest::mouseMove(area, QPoint(100, 3));
    EXPECT_EQ(Header()->HotItem(), 1);
    QTest::mouseMove(area, QPoint(250, 3));
    // Beyond the last item there is no item to record, and -1 stands for none.
    EXPECT_EQ(Header()->HotItem(), -1);
    QTest::mouseMove(area, QPoint(10, 3));
    EXPECT_EQ(Header()->HotItem(), 0);
    QEvent leave(QEvent::Leave);
    // The event goes to the header itself, unlike the mouse moves, which go to its viewport.
    // sendEvent handles it at once and does not take ownership, so an event on the stack is fine.
    QApplication::sendEvent(Header(), &leave);
    EXPECT_EQ(Header()->HotItem(), -1);
}

}  // namespace
