// The corner of the work area where notices rest keeps clear of a tray icon that lies inside it.
#include "desktop/work_area.h"

#include <gtest/gtest.h>

// Each icon costs the strip from its nearest work-area edge to the icon's far side. QRect corners
// are inclusive: bottom right, the icon touches the bottom but ends 19 short of the right edge, so
// with its top at b - 21 the area ends at b - 22.
TEST(CornerWorkArea, LeavesOutTheBandOfATrayIconAtItsNearestEdge)
{
    const QRect work = PrimaryWorkArea();
    const int r = work.right(), b = work.bottom(), l = work.left(), t = work.top();
    const struct {
        const char* where;
        QRect icon;
        QRect expected;
    } cases[] = {
        {"bottom right, a panel without room", QRect(QPoint(r - 40, b - 21), QPoint(r - 19, b)),
         QRect(QPoint(l, t), QPoint(r, b - 22))},
        {"top left", QRect(QPoint(l + 100, t), QPoint(l + 121, t + 21)), QRect(QPoint(l, t + 22), QPoint(r, b))},
        {"a panel along the right", QRect(QPoint(r - 21, t + 300), QPoint(r, t + 321)),
         QRect(QPoint(l, t), QPoint(r - 22, b))},
        {"outside the work area", QRect(QPoint(r + 5, b + 5), QPoint(r + 26, b + 26)), work},
        {"no icon", QRect(), work},
    };
    for (const auto& c : cases) {
        SetTrayIconPlace([&c] { return c.icon; });
        EXPECT_EQ(CornerWorkArea(), c.expected) << c.where;
    }
    // The callback captured a local case by reference, so it is cleared before the table goes.
    SetTrayIconPlace({});
    EXPECT_EQ(CornerWorkArea(), work);
}
