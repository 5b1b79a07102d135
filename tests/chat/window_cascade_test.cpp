/*
 * Checks that windows opened one after another are laid out as a cascade: each stands kCascadeStep
 * right of and below the newest one still open, and starts again at the work area's top left
 * corner when it would not fit. The first test runs CascadePlace through a table, feeding each
 * result back in as the newest place. The second runs WindowCascade, which works out the newest
 * place itself from the widgets it has placed, so showing, hiding and destroying them changes the
 * result.
 */
#include "chat/window_cascade.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <optional>
#include <vector>

namespace {

struct Opened {
    POINT first;  // where the window would stand alone
    int width;
    int height;
    POINT expected;
};

struct CascadeCase {
    const char* what;
    RECT work;
    std::vector<Opened> windows;  // opened one after another
};

}  // namespace

TEST(WindowCascade, EachNewWindowOpensAStepFromTheNewestOpenOneAndWrapsInsideTheWorkArea)
{
    constexpr int s = kCascadeStep;
    const RECT screen{0, 0, 1280, 870};
    // The limits follow from the sizes: a 517 by 477 window fits this screen up to x = 1280 - 517
    // = 763 and y = 870 - 477 = 393. So a step from y = 370 or x = 740 leaves the area, and a
    // first place of (-50, 800) becomes (0, 393).
    const std::vector<CascadeCase> cases = {
        {"the first window stands where it would alone", screen, {{{321, 216}, 517, 477, {321, 216}}}},
        {"later windows step right and down from the last, whatever their own place",
         screen,
         {{{321, 216}, 517, 477, {321, 216}},
          {{330, 200}, 517, 477, {321 + s, 216 + s}},
          {{340, 240}, 600, 500, {321 + 2 * s, 216 + 2 * s}}}},
        {"a window that would leave the bottom starts again at the top left",
         screen,
         {{{300, 370}, 517, 477, {300, 370}}, {{0, 0}, 517, 477, {0, 0}}, {{0, 0}, 517, 477, {s, s}}}},
        {"and so does one that would leave the right edge",
         screen,
         {{{740, 100}, 517, 477, {740, 100}}, {{0, 0}, 517, 477, {0, 0}}}},
        {"a work area that does not start at the origin",
         RECT{100, 40, 1380, 900},
         {{{850, 400}, 517, 477, {850, 400}},
          {{0, 0}, 517, 477, {100, 40}},
          {{0, 0}, 517, 477, {100 + s, 40 + s}}}},
        {"a first place off the work area is brought inside", screen, {{{-50, 800}, 517, 477, {0, 393}}}},
        {"a window larger than the work area keeps its top left corner inside",
         RECT{0, 0, 400, 300},
         {{{10, 10}, 517, 477, {0, 0}}, {{0, 0}, 517, 477, {0, 0}}}},
    };
    for (const CascadeCase& c : cases) {
        // Empty at the start of each case, which is what makes the first window use its own place.
        std::optional<POINT> newest;
        for (std::size_t i = 0; i < c.windows.size(); ++i) {
            const Opened& w = c.windows[i];
            const POINT at = CascadePlace(c.work, w.width, w.height, w.first, newest);
            EXPECT_EQ(at.x, w.expected.x) << c.what << ", window " << i;
            EXPECT_EQ(at.y, w.expected.y) << c.what << ", window " << i;
            newest = at;
        }
    }
}

// A window the user closed (or that is gone) is no step: the next one takes the place after the newest
// window still open, or its own place when none is; a window made and not shown yet still counts.
TEST(WindowCascade, ClosedWindowsAreNoStep)
{
    constexpr int s = kCascadeStep;
    const RECT screen{0, 0, 1280, 870};
    const POINT first{321, 216};
    // Declared before the widgets, so it outlives them and has to cope with one being destroyed
    // while it is in use.
    WindowCascade cascade;
    const auto place = [&](QWidget& window) {
        const POINT at = cascade.Place(window, screen, 517, 477, first);
        // Place must move the widget as well as return the position.
        EXPECT_EQ(window.pos(), QPoint(at.x, at.y));
        return QPoint(at.x, at.y);
    };
    QWidget a, b, c;
    a.show();
    EXPECT_EQ(place(a), QPoint(321, 216));
    EXPECT_EQ(place(b), QPoint(321 + s, 216 + s)) << "b is made, not shown yet";
    // Showing and then hiding turns b from a window not shown yet, which counts, into a closed
    // one, which does not.
    b.show();
    b.hide();
    EXPECT_EQ(place(c), QPoint(321 + s, 216 + s)) << "b was closed: c takes its place";
    c.show();
    {
        // Destroyed at the end of this block while still shown, so by the time e is placed d is
        // gone and not merely hidden.
        QWidget d;
        d.show();
        EXPECT_EQ(place(d), QPoint(321 + 2 * s, 216 + 2 * s));
    }
    a.hide();
    c.hide();
    QWidget e;
    EXPECT_EQ(place(e), QPoint(321, 216)) << "none open: e stands where it would alone";
}
