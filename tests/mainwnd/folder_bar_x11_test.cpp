// The folder bar as a user sees it on a real X server: the main window's four folders with their
// captions, the first one open. The screenshot is kept beside the test program (folder_bar.png).
#include "controls/color_math.h"
#include "controls/ink_pixels.h"
#include "folder_bar_fixture.h"
#include "mainwnd/gfx_out_bar_ctrl.h"
#include "support/window_shot.h"

#include <gtest/gtest.h>

TEST(FolderBarScreenTest, TheMainWindowsFoldersShowTheirCaptionsOnScreen)
{
    RecordingWindow window;
    window.setWindowTitle(QStringLiteral("folder bar"));
    window.resize(220, 420);
    CGfxOutBarCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, RECT{0, 22, 220, 420}, &window, 134, 0x180));
    bar.m_animationDelay = 1;
    bar.SetFolderColors(0xE5B88F, 0xFAECD9, 0xFFFBDD, 0xFFFBDD);
    const char* captions[] = {"Tovik(12)", "群 聊 天 室", "日程安排提醒(1)", "交流论坛"};
    for (const char* caption : captions)
        bar.AddFolderBar(caption, MakeBody(&bar, Qt::white));
    bar.SetSelFolder(0);
    window.show();

    // The window manager-less server maps the window at once; wait until the captions are drawn.
    const QImage shot = ShotOnceShowing(window, {{QPoint(5, 22 + 1 + 2), ToQColor(0xFAECD9)}});
    ASSERT_FALSE(shot.isNull());
    shot.save(QStringLiteral("folder_bar.png"));

    // Client (0, 0) of the bar is (1, 23) of the window.
    RECT caption;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(bar.GetFolderRect(i, &caption));
        const int top = 23 + caption.top;
        EXPECT_EQ(shot.pixelColor(2, top + 1), ToQColor(0xE5B88F)) << "frame of caption " << i;
        EXPECT_EQ(shot.pixelColor(5, top + 2), ToQColor(0xFAECD9)) << "top of caption " << i;
        EXPECT_EQ(shot.pixelColor(5, top + 19), ToQColor(0xFFFBDD)) << "bottom of caption " << i;
        const auto [left, right] = InkSpan(shot.copy(0, top + 2, 220, 18), ToQColor(0x933E1E));
        EXPECT_GE(left, 0) << "text of caption " << i;
        EXPECT_NEAR((left + right) / 2, 110, 4) << "caption " << i << " centred";
    }
    // The first folder's body fills the space between its caption and the three at the bottom.
    RECT inside;
    bar.GetInsideRect(&inside);
    EXPECT_EQ(inside.top, 21);
    EXPECT_EQ(inside.bottom, 396 - 3 * 22);
    EXPECT_EQ(shot.pixelColor(110, 23 + 200), QColor(Qt::white));
}
