/*
 * Checks which positions the progress label accepts, how far its bar reaches and that it does not
 * repaint itself. SetPos ignores a value outside the range, so m_nMax is raised before larger
 * positions are set. The bar is checked both as a calculation, through BarRight, and as pixels in
 * an off-screen image.
 */
#include "chat/round_progress_ctrl.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>

namespace {

QImage Render(CRoundProgressCtrl& label)
{
    QImage image(label.size(), QImage::Format_RGB32);
    // A black ground keeps pixels the label leaves unpainted distinct from the bar colour.
    image.fill(Qt::black);
    label.render(&image);
    return image;
}

const QColor kBar(107, 223, 255);

}  // namespace

TEST(RoundProgressCtrl, PositionOutsideTheRangeChangesNothing)
{
    CRoundProgressCtrl label;
    label.SetPos(0, QStringLiteral("start"));  // the range 0..0 takes only 0
    EXPECT_EQ(label.GetText(), QStringLiteral("start"));
    label.SetPos(1, QStringLiteral("one"));
    EXPECT_EQ(label.GetPos(), 0);
    label.m_nMax = 100;
    label.SetPos(40, QStringLiteral("40%"));
    label.SetPos(101, QStringLiteral("too far"));
    label.SetPos(-1, QStringLiteral("too low"));
    EXPECT_EQ(label.GetPos(), 40);
    EXPECT_EQ(label.GetText(), QStringLiteral("40%"));
}

TEST(RoundProgressCtrl, BarFillsFromTheLeftUpToThePosition)
{
    struct Case {
        int width, pos, right;
    };
    // The rows fit (width - 1) * pos / 100 rounded down: 59 * 33 / 100 is 19.47, giving 19.
    for (const Case& c : {Case{101, 50, 50}, Case{101, 100, 100}, Case{101, 0, 0}, Case{101, 1, 1}, Case{60, 33, 19}})
        EXPECT_EQ(CRoundProgressCtrl::BarRight(c.width, c.pos, 0, 100), c.right) << c.width << " " << c.pos;
    EXPECT_EQ(CRoundProgressCtrl::BarRight(101, 0, 0, 0), 0);  // no range, no bar

    CRoundProgressCtrl label;
    label.resize(101, 20);
    label.m_nMax = 100;
    label.SetPos(50, QString());
    QImage half = Render(label);
    EXPECT_EQ(half.pixelColor(10, 10), kBar);
    // At 50 of 100 the bar's right edge is 50, so the pixels on either side of it, 49 and 51, are
    // tested.
    EXPECT_EQ(half.pixelColor(49, 10), kBar);
    EXPECT_NE(half.pixelColor(51, 10), kBar);
    label.SetPos(100, QString());
    const QImage full = Render(label);
    EXPECT_EQ(full.pixelColor(99, 10), kBar);
    EXPECT_NE(full.pixelColor(100, 10), kBar);  // the frame
    label.SetPos(0, QStringLiteral("A & B"));
    const QImage none = Render(label);
    EXPECT_NE(none.pixelColor(10, 3), kBar);
}

TEST(RoundProgressCtrl, PaintingDoesNotAskForAnotherPaint)
{
    CRoundProgressCtrl label;
    label.resize(80, 20);
    label.show();
    int paints = 0;
    struct Counter : QObject {
        int* count;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) ++*count;
            return false;
        }
    } counter;
    counter.count = &paints;
    label.installEventFilter(&counter);
    label.repaint();
    // A paint that asked for another would have it delivered in these two passes and raise the
    // count above 1.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 1);
}
