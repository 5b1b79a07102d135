/*
 * Sends synthetic mouse events to a splitter bar and checks the WM_SPLITTER_MOVE notices its owner
 * gets, along with the bar's cursor and painting. The fixture places the bar two levels below
 * PaneOwner, whose WindowProc appends to notices, so a test acts on the bar and then reads that
 * vector. A drag is a press, some moves and a release, and the release shows up as one last notice
 * at (-1, -1).
 */
#include "controls/splitter_bar.h"

#include "platform/message_window.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <vector>

namespace {

struct SplitterNotice {
    POINT cursor;
    // 1 from a horizontal bar, 0 after SetHorizontal(FALSE).
    LPARAM horizontal;
};

// The pane owner: a window object that records what its splitter tells it.
class PaneOwner : public QWidget, public MessageWindow {
public:
    PaneOwner() { CreateWindowHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // wParam holds the address of a POINT, so the point itself is copied: the tests read it
        // long after the sending call has returned.
        if (message == WM_SPLITTER_MOVE) notices.push_back({*reinterpret_cast<const POINT*>(wParam), lParam});
        return 0;
    }
    std::vector<SplitterNotice> notices;
};

class SplitterBarTest : public ::testing::Test {
protected:
    SplitterBarTest()
    {
        owner.resize(200, 200);
        // A plain container between bar and owner: the notice still reaches the owner.
        auto* pane = new QWidget(&owner);
        pane->setGeometry(0, 0, 200, 200);
        // Qt's parent chain owns the bar (owner, pane, bar), so the fixture keeps a plain pointer
        // and must not delete it.
        bar = new CSplitterBar(pane);
        bar->setGeometry(0, 100, 200, 4);
        owner.show();
    }
    // Notices carry screen coordinates while QTest takes positions inside the bar, so expected
    // points are mapped through this.
    POINT Global(int x, int y) const
    {
        const QPoint p = bar->mapToGlobal(QPoint(x, y));
        return {p.x(), p.y()};
    }

    PaneOwner owner;
    CSplitterBar* bar = nullptr;
};

TEST_F(SplitterBarTest, DragSendsEveryMoveThenTheEndMark)
{
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, 2));
    QTest::mouseMove(bar, QPoint(12, 3));
    QTest::mouseMove(bar, QPoint(12, 3));  // unchanged position: still a notice
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(12, 3));

    ASSERT_EQ(owner.notices.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(owner.notices[i].cursor.x, Global(12, 3).x);
        EXPECT_EQ(owner.notices[i].cursor.y, Global(12, 3).y);
        EXPECT_EQ(owner.notices[i].horizontal, 1);
    }
    EXPECT_EQ(owner.notices[2].cursor.x, -1);
    EXPECT_EQ(owner.notices[2].cursor.y, -1);
}

TEST_F(SplitterBarTest, NothingWithoutAPressAndNothingAfterTheDrag)
{
    QTest::mouseMove(bar, QPoint(5, 1));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5, 1));
    EXPECT_TRUE(owner.notices.empty());

    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 1));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5, 1));
    QTest::mouseMove(bar, QPoint(6, 1));
    ASSERT_EQ(owner.notices.size(), 1u);  // only the end mark
    EXPECT_EQ(owner.notices[0].cursor.x, -1);
}

TEST_F(SplitterBarTest, OrientationGivesCursorAndNoticeKind)
{
    EXPECT_EQ(bar->cursor().shape(), Qt::SizeVerCursor);
    bar->SetHorizontal(FALSE);
    EXPECT_FALSE(bar->IsHorizontal());
    EXPECT_EQ(bar->cursor().shape(), Qt::SizeHorCursor);

    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseMove(bar, QPoint(2, 1));
    // Checked before the release, which would add the end mark as a second notice.
    ASSERT_EQ(owner.notices.size(), 1u);
    EXPECT_EQ(owner.notices[0].horizontal, 0);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(2, 1));
}

TEST_F(SplitterBarTest, PaintsItsColourOverTheWholeBar)
{
    EXPECT_EQ(bar->grab().toImage().pixelColor(0, 0), QColor(255, 255, 255));
    bar->SetColor(RGB(0x12, 0x34, 0x56));
    const QImage image = bar->grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0x12, 0x34, 0x56));
    // The bar is 200 by 4, so this is the corner opposite (0, 0).
    EXPECT_EQ(image.pixelColor(199, 3), QColor(0x12, 0x34, 0x56));
}

}  // namespace
