/*
 * Checks how the combo box fills itself from the application object's head icons. A fake
 * application is loaded with images of known colours, FillWithAppImages is called, and the items
 * are compared by count and by pixel. The number of items comes from the head icon count, not from
 * the length of the image list.
 */
#include "controls/image_combo_box.h"

#include "fake_app_links.h"

#include <gtest/gtest.h>

namespace {

// Head icons in distinct reds: image i is red i * 40.
void GiveHeadIcons(FakeAppLinks& app, int images, int count)
{
    for (int i = 0; i < images; ++i) {
        QPixmap large(32, 32);
        large.fill(QColor(i * 40, 0, 0));
        app.m_imageListLarge.push_back(large);
        app.m_imageListSmall.push_back(QPixmap(16, 16));
    }
    app.m_nHeadIconCount = count;
}

TEST(ImageComboBoxTest, ItemIShowsImageIPlusOneWithoutText)
{
    FakeAppLinks app;
    GiveHeadIcons(app, 4, 3);
    CImageComboBox combo;
    combo.FillWithAppImages();
    ASSERT_EQ(combo.count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(combo.itemText(i).isEmpty());
        const QImage shown = combo.itemIcon(i).pixmap(32, 32).toImage();
        // Item 0 must show red 40, which is image 1; image 0 is never shown.
        EXPECT_EQ(shown.pixelColor(5, 5), QColor((i + 1) * 40, 0, 0)) << i;
    }
    EXPECT_EQ(combo.iconSize(), QSize(32, 32));
}

TEST(ImageComboBoxTest, NoHeadIconsLeaveItEmptyAndAShortListLeavesItemsBlank)
{
    CImageComboBox combo;
    combo.FillWithAppImages();  // no application object
    EXPECT_EQ(combo.count(), 0);

    FakeAppLinks app;
    GiveHeadIcons(app, 4, 0);
    combo.FillWithAppImages();
    EXPECT_EQ(combo.count(), 0);

    // Two images for three items: item 0 takes image 1, while items 1 and 2 would need images 2
    // and 3 and get a null icon.
    app.m_imageListLarge.resize(2);
    app.m_nHeadIconCount = 3;
    combo.FillWithAppImages();
    ASSERT_EQ(combo.count(), 3);
    EXPECT_FALSE(combo.itemIcon(0).isNull());
    EXPECT_TRUE(combo.itemIcon(1).isNull());
    EXPECT_TRUE(combo.itemIcon(2).isNull());
}

}  // namespace
