// The transfer progress label on a real X server, where its rounded shape is a window mask: it is
// painted once when asked and does not keep asking for paints of its own.
#include "chat/round_progress_ctrl.h"

#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QWidget>

namespace {

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

TEST(RoundProgressCtrlOnX11, ShapedLabelPaintsOnlyWhenAsked)
{
    QWidget window;
    window.resize(200, 60);
    CRoundProgressCtrl label(&window);
    label.setGeometry(10, 10, 160, 20);
    label.m_nMax = 100;
    window.show();
    PumpFor(std::chrono::milliseconds(300));
    // The corners lie outside the shape; the middle is inside.
    EXPECT_FALSE(label.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(label.mask().contains(QPoint(80, 10)));

    PaintCounter counter;
    label.installEventFilter(&counter);
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(counter.paints, 0);  // a shown label at rest is not painted again and again
    label.SetPos(50, QStringLiteral("50%"));
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_GE(counter.paints, 1);
    EXPECT_LE(counter.paints, 2);
}
