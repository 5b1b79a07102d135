#include "controls/flat_tree_ctrl.h"

#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

class CountingTree : public CFlatTreeCtrl {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        CFlatTreeCtrl::paintEvent(event);
    }
};

// Rows with heights 1, 2, 1, 2, ...: positions, tops, the first row in view and the counts follow every
// insertion, deletion and change of height or selection.
TEST(FlatTree, RowsKeepTheirPlacesAndTheCountsFollowEveryChange)
{
    CFlatTreeCtrl tree;
    tree.resize(200, 100);
    tree.show();
    ASSERT_EQ(tree.viewport()->height() / tree.GetItemHeight(), 5);  // five units to a page
    HTREEITEM last = TVI_LAST;
    for (int i = 0; i < 10; ++i) {
        last = tree.InsertItem("row" + std::to_string(i), 0, 0, TVI_LAST);
        tree.SetItemIntegral(last, 1 + i % 2);
    }
    HTREEITEM first = tree.InsertItem("first", 0, 0, TVI_FIRST);
    HTREEITEM middle = tree.InsertItem("middle", 0, 0, tree.GetItemAt(3));
    EXPECT_EQ(tree.GetCount(), 12);
    EXPECT_EQ(tree.GetRootItem(), first);
    EXPECT_EQ(tree.GetItemIndex(middle), 4);
    EXPECT_EQ(tree.GetItemIndex(last), 11);
    EXPECT_EQ(tree.InsertItem("stray", 0, 0, reinterpret_cast<HTREEITEM>(&tree)), nullptr);

    // 12 rows, 17 units; with 5 units to a page the range ends at 12.
    EXPECT_EQ(tree.GetFirstVisibleItem(), first);
    EXPECT_EQ(tree.verticalScrollBar()->maximum(), 12);
    tree.verticalScrollBar()->setValue(4);  // first(1) row0(1) row1(2): unit 4 is row 2's
    EXPECT_EQ(tree.GetFirstVisibleItem(), tree.GetItemAt(3));
    tree.verticalScrollBar()->setValue(7);  // the second unit of the double-height row after middle
    EXPECT_EQ(tree.GetFirstVisibleItem(), tree.GetItemAt(5));
    tree.verticalScrollBar()->setValue(5);
    EXPECT_EQ(tree.GetFirstVisibleItem(), middle);

    tree.SetItemSelected(first, true);
    tree.SetItemSelected(first, true);
    tree.SetItemSelected(last, true);
    EXPECT_EQ(tree.GetSelectedItemCount(), 2);
    tree.DeleteItem(last);
    tree.DeleteItem(last);  // no longer a row: nothing happens
    EXPECT_EQ(tree.GetSelectedItemCount(), 1);
    tree.SetItemIntegral(first, 3);
    QRect rect;
    tree.verticalScrollBar()->setValue(0);
    ASSERT_TRUE(tree.GetItemRect(middle, &rect, FALSE));
    EXPECT_EQ(rect.top(), (3 + 1 + 2 + 1) * 18);
    EXPECT_EQ(tree.verticalScrollBar()->maximum(), 17 - 2 + 2 - 5);
    tree.DeleteAllItems();
    EXPECT_EQ(tree.GetCount(), 0);
    EXPECT_EQ(tree.GetSelectedItemCount(), 0);
    EXPECT_EQ(tree.GetFirstVisibleItem(), nullptr);
    EXPECT_EQ(tree.verticalScrollBar()->maximum(), 0);
}

// Thousands of rows come and go at scattered places with scattered heights: every row's position,
// the walk from the first row, the row at each height unit and the scroll range match a plain list.
TEST(FlatTree, PositionsHoldAsRowsComeAndGoAnywhereInALargeTree)
{
    CFlatTreeCtrl tree;
    tree.resize(200, 100);
    tree.show();
    std::vector<HTREEITEM> model;
    std::mt19937 random(7);
    const auto check = [&] {
        ASSERT_EQ(tree.GetCount(), static_cast<int>(model.size()));
        int units = 0;
        HTREEITEM walked = tree.GetRootItem();
        for (std::size_t i = 0; i < model.size(); ++i) {
            ASSERT_EQ(tree.GetItemAt(static_cast<int>(i)), model[i]) << i;
            ASSERT_EQ(tree.GetItemIndex(model[i]), static_cast<int>(i));
            ASSERT_EQ(walked, model[i]) << i;
            walked = tree.GetNextItem(walked);
            units += tree.GetItemIntegral(model[i]);
        }
        EXPECT_EQ(walked, nullptr);
        tree.GetFirstVisibleItem();  // the scroll range follows the rows when the view is next read
        const int page = tree.viewport()->height() / tree.GetItemHeight();
        EXPECT_EQ(tree.verticalScrollBar()->maximum(), std::max(0, units - page));
        // The first row in view at a few scroll positions: the row that covers that unit.
        for (int top = 0; !model.empty() && top <= tree.verticalScrollBar()->maximum(); top += 97) {
            tree.verticalScrollBar()->setValue(top);
            HTREEITEM first = tree.GetFirstVisibleItem();
            ASSERT_NE(first, nullptr);
            int above = 0;
            for (std::size_t i = 0; i < static_cast<std::size_t>(tree.GetItemIndex(first)); ++i)
                above += tree.GetItemIntegral(model[i]);
            EXPECT_LE(above, top);
            EXPECT_GT(above + tree.GetItemIntegral(first), top);
        }
    };
    for (int i = 0; i < 3000; ++i) {
        const std::size_t place = model.empty() ? 0 : random() % (model.size() + 1);
        HTREEITEM after = place == 0 ? TVI_FIRST : model[place - 1];
        HTREEITEM row = tree.InsertItem("row" + std::to_string(i), 0, 0, after);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(place), row);
        if (i % 5 == 0) tree.SetItemIntegral(row, 1 + static_cast<int>(random() % 3));
    }
    check();
    while (model.size() > 200) {
        const std::size_t place = random() % model.size();
        tree.DeleteItem(model[place]);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(place));
    }
    tree.SetItemIntegral(model[100], 4);
    check();
    for (HTREEITEM row : std::vector<HTREEITEM>(model))
        tree.DeleteItem(row);
    model.clear();
    check();
    EXPECT_EQ(tree.GetRootItem(), nullptr);
    EXPECT_NE(tree.InsertItem("again", 0, 0, TVI_LAST), nullptr);
}

TEST(FlatTree, ManyChangesArePaintedOncePerFrameAndNotWhileHidden)
{
    CountingTree tree;
    tree.resize(200, 300);
    tree.show();
    PumpUntil([&] { return tree.paints > 0; });
    PumpFor(50ms);

    tree.paints = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 2000; ++i) {
        HTREEITEM row = tree.InsertItem("row" + std::to_string(i), 0, 0, i % 2 ? TVI_FIRST : TVI_LAST);
        tree.SetItemText(row, "changed");
        tree.SetItemSelected(row, i % 3 == 0);
        if (i % 10 == 0) QCoreApplication::processEvents();  // as datagrams come in one by one
    }
    PumpFor(100ms);
    const int frames = static_cast<int>(clock.elapsed() / 16) + 1;
    EXPECT_GE(tree.paints, 1);
    EXPECT_LE(tree.paints, frames);
    EXPECT_EQ(tree.GetSelectedItemCount(), 667);
    const int page = tree.viewport()->height() / tree.GetItemHeight();
    EXPECT_EQ(tree.verticalScrollBar()->maximum(), 2000 - page);

    tree.hide();
    PumpFor(50ms);
    tree.paints = 0;
    for (int i = 0; i < 100; ++i)
        tree.InsertItem("hidden", 0, 0, TVI_FIRST);
    PumpFor(100ms);
    EXPECT_EQ(tree.paints, 0);
    EXPECT_EQ(tree.verticalScrollBar()->maximum(), 2100 - page);
}

}  // namespace
