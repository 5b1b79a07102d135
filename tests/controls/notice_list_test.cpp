// The notices of a popup: whatever leaves the list, the notice the user is looking at stays shown.
#include "controls/notice_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

NoticeList Listed(int count)
{
    NoticeList list;
    for (int i = 0; i < count; ++i)
        list.Append({.title = std::to_string(i)});
    return list;
}

}  // namespace

TEST(NoticeListTest, TheNoticeShownStaysShownWhenAnotherLeaves)
{
    const struct {
        int page;     // the page shown, 1 the newest of 0..4
        int removed;  // the index that leaves
        std::string shown;
        const char* which;
    } cases[] = {
        {3, 0, "2", "the oldest"},
        {3, 1, "2", "an older one"},
        {3, 4, "2", "the newest"},
        {1, 0, "4", "the oldest, the newest shown"},
        {5, 4, "0", "the newest, the oldest shown"},
        {3, 2, "1", "the one shown: the next older shows"},
        {1, 4, "3", "the newest, shown: the next older shows"},
    };
    for (const auto& c : cases) {
        NoticeList list = Listed(5);
        list.SetPage(c.page);
        ASSERT_TRUE(list.Remove(c.removed));
        ASSERT_NE(list.Shown(), nullptr);
        EXPECT_EQ(list.Shown()->title, c.shown) << c.which;
    }
    NoticeList single = Listed(1);
    single.Remove(0);
    EXPECT_EQ(single.Page(), 0);
    EXPECT_EQ(single.Shown(), nullptr);
}
