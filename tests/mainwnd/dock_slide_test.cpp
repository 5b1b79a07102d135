// Docking at the screen edges: where a drag docks the window, the ten-step slides away and back,
// the rectangle slid away at start, and a window kept on a screen that shrank.
#include "mainwnd/dock_slide.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// 1280 x 1024 with a 30-pixel taskbar, an edge of 2 and a frame of 4 pixels.
const DockScreen kScreen{1280, 1024, 30, 2, 4};

TEST(DockSlideTest, TheCursorDocksTheWindowAtTheFirstEdgeInTheRulesOrder)
{
    const struct {
        POINT cursor;
        int edge;
        DockRect expected;
    } cases[] = {
        {{5, 10}, kDockTop, {500, -2, 760, 298}},  // top wins over left
        {{600, 975}, kDockBottom, {500, 694, 760, 994}},
        {{600, 973}, kDockNone, {500, 100, 760, 400}},
        {{19, 500}, kDockLeft, {0, -2, 260, 994}},
        {{1260, 500}, kDockRight, {1020, -2, 1280, 994}},
        {{640, 500}, kDockNone, {500, 100, 760, 400}},
    };
    for (const auto& c : cases) {
        DockState state;
        DockRect r{500, 100, 760, 400};
        DetectDock(c.cursor, kScreen, state, r);
        EXPECT_EQ(state.edge, c.edge) << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(r, c.expected) << c.cursor.x << "," << c.cursor.y;
    }
}

TEST(DockSlideTest, ASideDockGivesTheOldHeightBackWhenDraggedAway)
{
    DockState state;
    DockRect r{500, 100, 760, 400};
    EXPECT_FALSE(DetectDock({10, 500}, kScreen, state, r));
    EXPECT_TRUE(state.sideDocked);
    EXPECT_EQ(state.heightBeforeSideDock, 300);
    DetectDock({10, 600}, kScreen, state, r);  // along the edge: the height is not taken again
    EXPECT_EQ(state.heightBeforeSideDock, 300);
    r = {300, 50, 560, 1044};
    EXPECT_TRUE(DetectDock({640, 500}, kScreen, state, r));  // undocked: tracking stops
    EXPECT_EQ(r, (DockRect{300, 50, 560, 350}));
    EXPECT_FALSE(state.sideDocked);
    EXPECT_EQ(state.edge, kDockNone);
}

// The rectangles of a slide until it reports its end.
std::vector<DockRect> Slide(int edge, bool hide, DockRect r)
{
    std::vector<DockRect> steps;
    for (int i = 0; i < 20; ++i) {
        const BOOL finished = SlideStep(edge, hide, kScreen, r);
        steps.push_back(r);
        if (finished) break;
    }
    return steps;
}

TEST(DockSlideTest, SlidesTakeTenStepsAndLeaveTheFrameStripVisible)
{
    // A 300-pixel-high window at the top slides away in ten steps of 30 pixels.
    const std::vector<DockRect> away = Slide(kDockTop, true, {500, -2, 760, 298});
    ASSERT_EQ(away.size(), 10u);
    EXPECT_EQ(away[0], (DockRect{500, -32, 760, 268}));
    EXPECT_EQ(away.back(), (DockRect{500, -296, 760, 4}));
    const std::vector<DockRect> back = Slide(kDockTop, false, away.back());
    ASSERT_EQ(back.size(), 10u);
    EXPECT_EQ(back.back(), (DockRect{500, -2, 760, 298}));

    const struct {
        int edge;
        DockRect out, away;
    } edges[] = {
        {kDockBottom, {500, 724, 760, 1024}, {500, 1020, 760, 1320}},
        {kDockLeft, {0, -2, 260, 994}, {-256, -2, 4, 994}},
        {kDockRight, {1020, -2, 1280, 994}, {1276, -2, 1536, 994}},
    };
    for (const auto& e : edges) {
        const std::vector<DockRect> hide = Slide(e.edge, true, e.out);
        EXPECT_LE(hide.size(), 11u) << e.edge;
        EXPECT_EQ(hide.back(), e.away) << e.edge;
        EXPECT_EQ(Slide(e.edge, false, e.away).back(), e.out) << e.edge;
    }
    // Without an edge nothing moves.
    DockRect still{1, 2, 3, 4};
    EXPECT_FALSE(SlideStep(kDockNone, true, kScreen, still));
    EXPECT_EQ(still, (DockRect{1, 2, 3, 4}));
}

TEST(DockSlideTest, AWindowStartsSlidAwayAtItsStoredEdge)
{
    const DockRect window{900, 300, 1160, 860};
    const struct {
        int edge;
        DockRect expected;
    } cases[] = {
        {kDockTop, {900, -556, 1160, 4}},
        {kDockBottom, {900, 1020, 1160, 1580}},
        {kDockLeft, {-256, -2, 4, 994}},
        {kDockRight, {1276, -2, 1536, 994}},
        {kDockNone, window},
    };
    for (const auto& c : cases) {
        DockState state;
        state.edge = c.edge;
        EXPECT_EQ(DockedAwayRect(window, kScreen, state), c.expected) << c.edge;
        EXPECT_EQ(state.sideDocked != 0, c.edge == kDockLeft || c.edge == kDockRight) << c.edge;
    }
}

TEST(DockSlideTest, AWindowBeyondTheScreenIsBroughtBackInside)
{
    const DockRect screen{0, 0, 1024, 768};
    EXPECT_EQ(KeepInside({1500, 200, 1760, 760}, screen), (DockRect{764, 200, 1024, 760}));
    EXPECT_EQ(KeepInside({-300, -50, -40, 500}, screen), (DockRect{0, 0, 260, 550}));
    EXPECT_EQ(KeepInside({10, 10, 270, 1010}, screen), (DockRect{10, 0, 270, 768}));  // taller: cut
    EXPECT_EQ(KeepInside({10, 10, 270, 570}, screen), (DockRect{10, 10, 270, 570}));
}

}  // namespace
