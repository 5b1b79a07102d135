// The board window as the user meets it: a click on a legal cell plays the move and the computer
// answers; a click on an illegal cell, or a second click before the computer's answer, changes nothing.
#include "reversi/board_wnd.h"

#include "reversi/board_geometry.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

QPoint CentreOf(int cell)
{
    return DiscTopLeft(cell) + QPoint(kDiscSize / 2, kDiscSize / 2);
}

enum class Look { kBoard, kBlackDisc, kWhiteDisc };

// The colour test has to come first. A green pixel of (0, 128, 0) has a grey value of 64, below
// 110, and would otherwise pass for a black disc.
Look LookAt(const QImage& shot, QPoint at)
{
    const QColor c = shot.pixelColor(at);
    if (c.green() > c.red() + 40) return Look::kBoard;
    return qGray(c.rgb()) < 110 ? Look::kBlackDisc : Look::kWhiteDisc;
}

TEST(BoardWindowGeometry, MarginsFallIntoTheOuterCells)
{
    // Each case is x, y and the expected cell. Column 1 ends at 66 and column 8 at 381, so cells
    // are 45 wide from 22 on. At 382 the column is 9, which gives the border cell 29.
    const int cases[][3] = {{0, 0, 11},     {21, 21, 11},   {22, 22, 11}, {66, 22, 11}, {67, 22, 12},
                            {381, 381, 88}, {382, 100, 29}, {100, 382, 92}};
    for (const auto& c : cases) EXPECT_EQ(CellAtPoint(c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

TEST(BoardWindow, AClickPlaysALegalMoveAndTheComputerAnswers)
{
    GameValues values;
    CBoardWnd window(values);
    window.show();
    QSignalSpy status(&window, &CBoardWnd::statusChanged);
    QSignalSpy computerFirst(&window, &CBoardWnd::computerFirstUnavailable);

    QTest::mouseClick(&window, Qt::LeftButton, {}, CentreOf(34));
    EXPECT_EQ(values.moveCount, 0) << "no game started yet";

    ASSERT_TRUE(window.controller().NewGame(false));
    QTest::mouseClick(&window, Qt::LeftButton, {}, CentreOf(34));
    ASSERT_EQ(values.moveCount, 1);
    EXPECT_EQ(window.controller().board()[34], kBlack);
    EXPECT_EQ(window.controller().board()[44], kBlack);
    EXPECT_EQ(computerFirst.count(), 1);
    ASSERT_EQ(status.count(), 1);
    // White's count comes first: after 34 white has one disc and black four, and it is not the
    // user's turn.
    EXPECT_EQ(status[0], (QList<QVariant>{1, 4, false}));

    // 56 would be legal for black, flipping 55 against 54, so only the turn can refuse it.
    QTest::mouseClick(&window, Qt::LeftButton, {}, CentreOf(56));
    EXPECT_EQ(values.moveCount, 1) << "the computer moves before the user's next move";

    QTRY_COMPARE_WITH_TIMEOUT(values.moveCount, 2, kPatience.count());
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 2, kPatience.count());
    EXPECT_TRUE(status[1][2].toBool()) << "the user's turn";

    const QImage shot = window.grab().toImage();
    // White can answer 33, 35 or 53. Each of these leaves 34 black, 55 white and 11 empty, so the
    // picture can be checked whatever the computer chose.
    EXPECT_EQ(LookAt(shot, CentreOf(34)), Look::kBlackDisc);
    EXPECT_EQ(LookAt(shot, CentreOf(55)), Look::kWhiteDisc);
    EXPECT_EQ(LookAt(shot, CentreOf(11)), Look::kBoard);

    const Board before = window.controller().board();
    // An occupied cell, an empty one that flips nothing, the margin that counts as cell 11, and a
    // point in border column 9.
    for (QPoint at : {CentreOf(45), CentreOf(11), QPoint(5, 5), QPoint(382, 200)}) {
        QTest::mouseClick(&window, Qt::LeftButton, {}, at);
    }
    EXPECT_EQ(window.controller().board(), before);
    EXPECT_EQ(values.moveCount, 2);
    EXPECT_EQ(status.count(), 2) << "refused clicks leave the status line alone";
}

}  // namespace
