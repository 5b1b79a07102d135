// The time of the last input as the X server counts it: it falls behind while nobody types and
// catches up with a faked pointer motion.
#include "platform/clock.h"
#include "platform/idle_time.h"
#include "platform/x_display.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <thread>

namespace {

DWORD IdleMs()
{
    LASTINPUTINFO info;
    EXPECT_TRUE(GetLastInputInfo(&info));
    return GetTickCount() - info.dwTime;
}

}  // namespace

TEST(IdleTimeX11Test, GrowsWithoutInputAndResetsAfterFakeInput)
{
    Display* display = XDisplay();
    ASSERT_NE(display, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const DWORD before = IdleMs();
    EXPECT_GE(before, 500u);

    XTestFakeRelativeMotionEvent(display, 5, 5, CurrentTime);
    XSync(display, False);
    EXPECT_LT(IdleMs(), before);
    EXPECT_LT(IdleMs(), 300u);
}
