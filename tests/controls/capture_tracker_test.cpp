/*
 * These tests check a resizable selection rectangle: which handle or area a point hits, what is
 * drawn, which cursor shows and how a mouse drag changes the rectangle. TrackerOn builds a tracker
 * for a rectangle and style. The drag tests share a fixture with a real window, in which queued
 * mouse input runs inside the tracker's own blocking loop. Right and bottom edges are exclusive,
 * so (20, 20)-(60, 50) ends at pixel (59, 49) and its frame at (60, 50).
 */
#include "controls/capture_tracker.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {

constexpr UINT kSolidResizeInside = CRectTracker::solidLine | CRectTracker::resizeInside;  // 9

CCaptureTracker TrackerOn(RECT rect, UINT style = kSolidResizeInside)
{
    // Only the rectangle and style are set here; the handle size of 4 and the minimum size of 8,
    // on which the expected numbers rest, come from the tracker's constructor.
    CCaptureTracker tracker;
    tracker.m_rect = rect;
    tracker.m_nStyle = style;
    return tracker;
}

struct HitCase {
    int x, y;
    int hit;
};

class CaptureTrackerHitTest : public ::testing::TestWithParam<HitCase> {};

// Rectangle (20, 20)-(60, 50): the frame runs one pixel outside it, 4-pixel handles lie inside the frame.
TEST_P(CaptureTrackerHitTest, PointsHitTheHandleOrAreaTheyLieOn)
{
    const HitCase& c = GetParam();
    EXPECT_EQ(TrackerOn({20, 20, 60, 50}).HitTest({c.x, c.y}), c.hit) << c.x << "," << c.y;
}

// The top-left handle covers 19 to 22 in both directions, so (22, 22) hits it and (23, 23) is
// already the inside. The frame between two handles, as at (19, 27), counts as the inside too,
// while x = 61 is just past the frame.
INSTANTIATE_TEST_SUITE_P(
    Points, CaptureTrackerHitTest,
    ::testing::Values(HitCase{10, 10, CRectTracker::hitNothing}, HitCase{61, 35, CRectTracker::hitNothing},
                      HitCase{19, 19, CRectTracker::hitTopLeft}, HitCase{22, 22, CRectTracker::hitTopLeft},
                      HitCase{23, 23, CRectTracker::hitMiddle}, HitCase{58, 19, CRectTracker::hitTopRight},
                      HitCase{60, 50, CRectTracker::hitBottomRight},
                      HitCase{19, 48, CRectTracker::hitBottomLeft}, HitCase{40, 19, CRectTracker::hitTop},
                      HitCase{60, 35, CRectTracker::hitRight}, HitCase{40, 50, CRectTracker::hitBottom},
                      HitCase{19, 35, CRectTracker::hitLeft}, HitCase{19, 27, CRectTracker::hitMiddle},
                      HitCase{40, 35, CRectTracker::hitMiddle}));

TEST(CaptureTrackerTest, TrueRectCoversFrameAndOutsideHandles)
{
    RECT whole;
    TrackerOn({20, 20, 60, 50}).GetTrueRect(&whole);
    EXPECT_EQ(whole.left, 19);
    EXPECT_EQ(whole.top, 19);
    EXPECT_EQ(whole.right, 61);
    EXPECT_EQ(whole.bottom, 51);

    // An inverted rectangle is normalised; handles outside add their size less one.
    TrackerOn({60, 50, 20, 20}, CRectTracker::solidLine | CRectTracker::resizeOutside).GetTrueRect(&whole);
    // The frame starts at 19 and the outside handles add 4 - 1 = 3 pixels, which gives 16; at the
    // bottom, 51 + 3 = 54.
    EXPECT_EQ(whole.left, 16);
    EXPECT_EQ(whole.bottom, 54);
}

TEST(CaptureTrackerTest, InvertedRectanglesAndSmallOnesAndOutsideHandles)
{
    // The visual top-left corner of a rectangle inverted both ways is its bottom-right corner.
    EXPECT_EQ(TrackerOn({60, 50, 20, 20}).HitTest({19, 19}), CRectTracker::hitBottomRight);
    // Inverted only from left to right, the rectangle keeps its top edge at the top.
    EXPECT_EQ(TrackerOn({60, 20, 20, 50}).HitTest({40, 19}), CRectTracker::hitTop);
    // Too small for side handles: the middle of an edge is the inside.
    EXPECT_EQ(TrackerOn({20, 20, 29, 40}).HitTest({24, 19}), CRectTracker::hitMiddle);
    // Width 10 and the frame's two pixels make 12, just enough for three handles of 4; width 9
    // gives only 11.
    EXPECT_EQ(TrackerOn({20, 20, 30, 40}).HitTest({24, 19}), CRectTracker::hitTop);
    // Handles outside the frame: the band between them is off the tracker.
    const CCaptureTracker outside =
        TrackerOn({20, 20, 60, 50}, CRectTracker::solidLine | CRectTracker::resizeOutside);
    // x = 17 lies in the band from 16 to 18, left of the frame, where only the handles count.
    EXPECT_EQ(outside.HitTest({17, 25}), CRectTracker::hitNothing);
    EXPECT_EQ(outside.HitTest({17, 34}), CRectTracker::hitLeft);
    EXPECT_EQ(outside.HitTest({25, 25}), CRectTracker::hitMiddle);
}

TEST(CaptureTrackerTest, DrawsTheFrameOutsideAndTheHandlesInside)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter dc(&image);
        TrackerOn({20, 20, 60, 50}).Draw(dc);
    }
    // Row 27 lies between the corner handle and the side handle, so it shows the frame alone, one
    // pixel wide: x = 18 and x = 20 stay white.
    EXPECT_EQ(image.pixelColor(19, 27), QColor(Qt::black));  // frame, left
    EXPECT_EQ(image.pixelColor(60, 27), QColor(Qt::black));  // frame, right
    EXPECT_EQ(image.pixelColor(30, 50), QColor(Qt::black));  // frame, bottom
    EXPECT_EQ(image.pixelColor(18, 27), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(20, 27), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(22, 22), QColor(Qt::black));  // top-left handle
    EXPECT_EQ(image.pixelColor(23, 23), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(39, 22), QColor(Qt::black));  // top handle
    EXPECT_EQ(image.pixelColor(40, 35), QColor(Qt::white));
}

TEST(CaptureTrackerTest, CursorsFollowTheHandles)
{
    QWidget window;
    const CCaptureTracker tracker = TrackerOn({20, 20, 60, 50});
    const std::pair<POINT, Qt::CursorShape> cases[] = {
        {{40, 35}, Qt::SizeAllCursor}, {{19, 19}, Qt::SizeFDiagCursor}, {{58, 19}, Qt::SizeBDiagCursor},
        {{40, 19}, Qt::SizeVerCursor}, {{19, 35}, Qt::SizeHorCursor},
    };
    for (const auto& [point, shape] : cases) {
        EXPECT_TRUE(tracker.SetCursor(&window, point));
        EXPECT_EQ(window.cursor().shape(), shape) << point.x << "," << point.y;
    }
    // A cursor that no part of the tracker uses shows whether a miss leaves the window's cursor
    // alone.
    window.setCursor(Qt::CrossCursor);
    EXPECT_FALSE(tracker.SetCursor(&window, {5, 5}));
    EXPECT_EQ(window.cursor().shape(), Qt::CrossCursor);
}

class CaptureTrackerDragTest : public ::testing::Test {
protected:
    CaptureTrackerDragTest()
    {
        window.resize(200, 200);
        window.show();
        tracker = TrackerOn({20, 20, 60, 50});
    }
    // Runs a drag from start whose mouse input the steps give once the drag's own loop runs.
    BOOL Drag(POINT start, std::function<void()> steps, BOOL allowInvert = FALSE)
    {
        // Track does not return until the drag is over, so the steps are queued first and run from
        // its loop. They must end with a release or Escape, or the test would hang.
        QTimer::singleShot(0, steps);
        return tracker.Track(&window, start, allowInvert);
    }
    void Move(int x, int y) { QTest::mouseMove(&window, QPoint(x, y)); }
    void Release(int x, int y) { QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(x, y)); }
    bool RectIs(RECT r) const
    {
        return tracker.m_rect.left == r.left && tracker.m_rect.top == r.top &&
               tracker.m_rect.right == r.right && tracker.m_rect.bottom == r.bottom;
    }

    QWidget window;
    CCaptureTracker tracker;
};

TEST_F(CaptureTrackerDragTest, TheInsideMovesTheRectangleAndAHandleMovesItsEdges)
{
    // Moves count from the start point: (40, 35) to (50, 45) shifts the rectangle by 10 both ways.
    // Adding up the distances of the two moves would shift it too far.
    EXPECT_TRUE(Drag({40, 35}, [&] {
        Move(45, 38);
        Move(50, 45);
        Release(50, 45);
    }));
    EXPECT_TRUE(RectIs({30, 30, 70, 60}));

    // This drag starts from the rectangle the first one left. Its bottom-right handle covers (69,
    // 59), so only right and bottom grow by 20.
    EXPECT_TRUE(Drag({69, 59}, [&] {
        Move(89, 79);
        Release(89, 79);
    }));
    EXPECT_TRUE(RectIs({30, 30, 90, 80}));
}

TEST_F(CaptureTrackerDragTest, AHandleDraggedAcrossStopsAtTheMinimumOrInvertsWhenAllowed)
{
    EXPECT_TRUE(Drag({19, 19}, [&] {
        Move(120, 120);
        Release(120, 120);
    }));
    // The dragged corner stops 8 pixels short of the fixed one: 60 - 8 = 52 and 50 - 8 = 42.
    EXPECT_TRUE(RectIs({52, 42, 60, 50}));

    tracker.m_rect = {20, 20, 60, 50};
    EXPECT_TRUE(Drag(
        {19, 19},
        [&] {
            Move(130, 125);
            Release(130, 125);
        },
        TRUE));
    // The corner moves by 111 and 106, so left is 20 + 111 = 131 and top 20 + 106 = 126. The
    // result stays inverted, with left greater than right.
    EXPECT_TRUE(RectIs({131, 126, 60, 50}));
}

TEST_F(CaptureTrackerDragTest, EscapeRestoresAndNoMoveIsNoChange)
{
    // The rectangle has already moved when Escape arrives, so the old one must be put back and
    // FALSE returned.
    EXPECT_FALSE(Drag({40, 35}, [&] {
        Move(90, 90);
        QTest::keyClick(&window, Qt::Key_Escape);
    }));
    EXPECT_TRUE(RectIs({20, 20, 60, 50}));

    EXPECT_FALSE(Drag({40, 35}, [&] { Release(40, 35); }));
    EXPECT_TRUE(RectIs({20, 20, 60, 50}));

    // No steps are queued because a start point off the tracker returns at once, without entering
    // the loop.
    EXPECT_FALSE(tracker.Track(&window, {5, 5}));  // off the tracker: no drag at all
}

}  // namespace
