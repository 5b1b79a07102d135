// The main window docked at the right edge of a real X screen: it starts slid away with a strip of
// its frame visible, slides out when shown from the tray, and comes back inside the screen when
// docking is switched off or it was left beyond the screen. The screenshot of the slid-out window
// is kept beside the test program (docked_window.png).
#include "common/settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

TEST(DockScreenTest, ADockedWindowStartsSlidAwayAndSlidesOutFromTheTray)
{
    CSettings settings{0, 0};
    settings.Load();
    settings.AutoHideWnd = 1;
    settings.HideMode = kDockRight;
    auto panel = std::make_unique<CBuddyPanelDlg>(CBuddyPanelDlg::WithoutEngine{});
    panel->m_pSettings = &settings;
    CMainDlg window(std::move(panel));
    ASSERT_TRUE(window.OnInitDialog());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect screen = window.screen()->geometry();

    // Slid away: only the frame's strip at the right edge shows, the window spans the screen's height.
    EXPECT_TRUE(window.IsHiddenAtEdge());
    EXPECT_TRUE(WaitFor([&] { return window.frameGeometry().left() == screen.right() + 1 - kDockFrameWidth; }));
    EXPECT_EQ(window.frameGeometry().top(), screen.top() - kDockEdgeWidth);

    // Shown from the tray it slides out to lie along the edge.
    window.SendMessage(WM_SHOW_MAIN_WINDOW);
    ASSERT_TRUE(WaitFor([&] { return window.m_bSlideFinished && window.frameGeometry().right() == screen.right(); }));
    EXPECT_FALSE(window.IsHiddenAtEdge());
    QTest::qWait(100);
    const QRect frame = window.frameGeometry();
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, frame.x() - 40, frame.y(), frame.width() + 40, frame.height())
                            .toImage();
    ASSERT_FALSE(shot.isNull());
    shot.save(QStringLiteral("docked_window.png"));

    // Docking switched off: the window comes off the edge, inside the work area, at its old height.
    window.SendMessage(WM_COMMAND, 32848);
    EXPECT_EQ(settings.AutoHideWnd, 0);
    EXPECT_EQ(window.m_dock.edge, kDockNone);
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()));

    // Left beyond every screen (a monitor went away), it is brought back.
    window.move(screen.right() + 500, screen.bottom() + 500);
    window.KeepReachable();
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()));
    window.BuddyPanel()->m_pSettings = nullptr;
}

}  // namespace
