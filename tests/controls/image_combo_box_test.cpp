#include "controls/image_combo_box.h"

#include "controls/head_icon_lists.h"

#include <gtest/gtest.h>

namespace {

HeadIconLists ListsOfColours(int images, int count)
{
    HeadIconLists lists;
    for (int i = 0; i < images; ++i) {
        QPixmap large(32, 32);
        large.fill(QColor(i * 40, 0, 0));
        lists.large.push_back(large);
        lists.small.push_back(QPixmap(16, 16));
    }
    lists.count = count;
    return lists;
}

class ImageComboBoxTest : public ::testing::Test {
protected:
    ~ImageComboBoxTest() override { SetAppHeadIconLists({}); }
    CImageComboBox combo;
};

TEST_F(ImageComboBoxTest, ItemIShowsImageIPlusOneWithoutText)
{
    SetAppHeadIconLists(ListsOfColours(4, 3));
    combo.FillWithAppImages();
    ASSERT_EQ(combo.count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(combo.itemText(i).isEmpty());
        const QImage shown = combo.itemIcon(i).pixmap(32, 32).toImage();
        EXPECT_EQ(shown.pixelColor(5, 5), QColor((i + 1) * 40, 0, 0)) << i;
    }
    EXPECT_EQ(combo.iconSize(), QSize(32, 32));
}

TEST_F(ImageComboBoxTest, NoHeadIconsLeaveItEmptyAndAShortListLeavesItemsBlank)
{
    SetAppHeadIconLists(ListsOfColours(4, 0));
    combo.FillWithAppImages();
    EXPECT_EQ(combo.count(), 0);

    SetAppHeadIconLists(ListsOfColours(2, 3));
    combo.FillWithAppImages();
    ASSERT_EQ(combo.count(), 3);
    EXPECT_FALSE(combo.itemIcon(0).isNull());
    EXPECT_TRUE(combo.itemIcon(1).isNull());
    EXPECT_TRUE(combo.itemIcon(2).isNull());
}

}  // namespace
