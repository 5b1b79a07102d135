// The screen-capture tool's rules without its window: drawing, clearing and closing, the read-out,
// the information box beside the cursor and the part of the frozen picture copied.
#include "media/capture_selection.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

// Checks the rules of the capture selection by sending mouse and key events straight to a
// CaptureSelection and reading back its state. Presses, moves and releases go in by the order a
// real drag would send them, since what a press or a cancel does depends on the selection left by
// the events before it. The copying, information-line and box-placing functions are static and are
// tested on rectangles and points alone. Pattern paints each pixel with its own x and y as red and
// green, so a copied pixel tells where it came from.
QImage Pattern()
{
    QImage picture(100, 80, QImage::Format_RGB32);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) picture.setPixel(x, y, qRgb(x, y, 7));
    return picture;
}

TEST(CaptureSelection, ADragSelectsInsideTheFrameThatRunsThroughBothPoints)
{
    CaptureSelection selection;
    EXPECT_EQ(selection.OnLButtonDown(QPoint(10, 20)), CaptureSelection::Press::kStartDrawing);
    EXPECT_FALSE(selection.HasSelection());
    selection.OnMouseMove(QPoint(40, 50));
    selection.OnLButtonUp();
    const RECT r = selection.Tracker().m_rect;
    // The two drag points lie on the frame itself, and only what is inside is selected: from x 10
    // to 40 the columns 11 to 39 remain, 29 wide.
    EXPECT_EQ((QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)), QRect(11, 21, 29, 29));
    const QImage copied = CaptureSelection::CopyRect(Pattern(), r);
    EXPECT_EQ(copied.size(), QSize(29, 29));
    EXPECT_EQ(QColor(copied.pixel(0, 0)), QColor(11, 21, 7));
    EXPECT_EQ(CaptureSelection::InfoLine(3, RECT{10, 20, 41, 51}, QPoint()), " (31,31)");
}

TEST(CaptureSelection, ReversedLargerThanTheScreenOrEmptyRectanglesCopyWhatTheScreenHolds)
{
    struct Case {
        RECT rect;
        QSize size;
    };
    // Swapped corners are put in order, an oversized rectangle is cut to the 100 by 80 picture,
    // and one with no width or wholly outside gives a null image. A default QSize counts as empty
    // and marks those last two.
    for (const Case& c : {Case{{60, 50, 20, 10}, {40, 40}}, Case{{-50, -50, 500, 500}, {100, 80}},
                          Case{{30, 30, 30, 60}, {}}, Case{{200, 200, 300, 300}, {}}}) {
        const QImage copied = CaptureSelection::CopyRect(Pattern(), c.rect);
        EXPECT_EQ(copied.isNull(), c.size.isEmpty());
        if (!copied.isNull()) {
            EXPECT_EQ(copied.size(), c.size);
        }
    }
}

TEST(CaptureSelection, RightButtonAndEscapeClearFirstAndCloseSecond)
{
    CaptureSelection selection;
    selection.OnLButtonDown(QPoint(10, 10));
    selection.OnMouseMove(QPoint(50, 50));
    EXPECT_FALSE(selection.OnCancel());  // Esc while drawing ends the drawing
    EXPECT_FALSE(selection.HasSelection());
    EXPECT_FALSE(selection.Drawing());
    // The button is still down after Esc, so its late release must not bring the selection back.
    selection.OnLButtonUp();
    selection.OnLButtonDown(QPoint(10, 10));
    selection.OnMouseMove(QPoint(50, 50));
    selection.OnLButtonUp();
    // With a selection in place, a press outside it neither starts a new drawing nor clears the
    // old one.
    EXPECT_EQ(selection.OnLButtonDown(QPoint(90, 90)), CaptureSelection::Press::kNothing);
    selection.OnLButtonUp();
    EXPECT_EQ(selection.OnLButtonDown(QPoint(30, 30)), CaptureSelection::Press::kTrack);
    selection.OnLButtonUp();
    EXPECT_TRUE(selection.DoubleClickCopies(QPoint(30, 30)));
    EXPECT_FALSE(selection.DoubleClickCopies(QPoint(90, 90)));
    EXPECT_FALSE(selection.OnRButtonUp());
    EXPECT_FALSE(selection.HasSelection());
    EXPECT_TRUE(selection.OnRButtonUp());
}

TEST(CaptureSelection, TheReadOutSaysWhatToDoInEachState)
{
    CaptureSelection selection;
    EXPECT_NE(selection.TipText(RGB(1, 2, 3)).find("(1,2,3)"), std::string::npos);
    EXPECT_NE(selection.TipText(0).find("ESC"), std::string::npos);
    selection.OnLButtonDown(QPoint(5, 5));
    EXPECT_EQ(selection.TipText(0).find("ESC"), std::string::npos);  // before the first move: colour only
    selection.OnMouseMove(QPoint(30, 30));
    const std::string drawing = selection.TipText(0);
    selection.OnLButtonUp();
    EXPECT_NE(selection.TipText(0), drawing);
}

TEST(CaptureSelection, TheInformationBoxFlipsAtTheRightAndTopEdges)
{
    struct Case {
        QPoint cursor;
        QPoint topLeft;
    };
    // The box normally stands 3 pixels right of and above the cursor. At x 990 it would end at
    // 1093, past 1000, so it goes left to 887; at y 40 its top would be -23, so it goes below to
    // 43.
    for (const Case& c : {Case{{100, 300}, {103, 297 - 60}}, Case{{990, 300}, {890 - 3 - 0, 297 - 60}},
                          Case{{100, 40}, {103, 43}}}) {
        const QRect box = CaptureSelection::InfoBox(c.cursor, 100, 10, 1000);
        EXPECT_EQ(box.topLeft(), c.topLeft) << c.cursor.x() << "," << c.cursor.y();
        EXPECT_EQ(box.size(), QSize(100, 60));
    }
}

}  // namespace
