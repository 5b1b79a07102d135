// The main window docked at the right edge of a real X screen: it starts slid away with a strip of
// its frame visible, slides out when shown from the tray, and comes back inside the screen when
// docking is switched off or it was left beyond the screen. The screenshot of the slid-out window
// is kept beside the test program (docked_window.png).
#include "common/settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"
#include "net/msg_engine.h"
#include "support/panel_over_test_engine.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

// A main window over settings of the test's own, which the panel hands back when the test ends.
class DockScreenTest : public ::testing::Test {
protected:
    DockScreenTest()
    {
        settings.Load();
        settings.AutoHideWnd = 1;
    }
    ~DockScreenTest() override
    {
        if (window != nullptr) EngineClass(window->BuddyPanel()->Engine()).SetSettings(nullptr);
    }
    // The window docked at the right edge, initialised and on screen.
    CMainDlg& OpenDockedRight() { return OpenDocked(kDockRight); }
    CMainDlg& OpenDocked(int edge)
    {
        settings.HideMode = edge;
        auto panel = std::make_unique<PanelOverTestEngine>();
        panel->engine.SetSettings(&settings);
        window = std::make_unique<CMainDlg>(std::move(panel));
        EXPECT_TRUE(window->OnInitDialog());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), kPatience.count()));
        return *window;
    }

    CSettings settings{0, 0};
    std::unique_ptr<CMainDlg> window;
};

TEST_F(DockScreenTest, ADockedWindowStartsSlidAwayAndSlidesOutFromTheTray)
{
    CMainDlg& window = OpenDockedRight();
    const QRect screen = window.screen()->geometry();

    // Slid away: only the frame's strip at the right edge shows, the window spans the screen's height.
    EXPECT_TRUE(window.IsHiddenAtEdge());
    EXPECT_TRUE(
        PumpUntil([&] { return window.frameGeometry().left() == screen.right() + 1 - kDockFrameWidth; }));
    EXPECT_EQ(window.frameGeometry().top(), screen.top() - kDockEdgeWidth);

    // Shown from the tray it slides out to lie along the edge.
    window.SendMessage(WM_SHOW_MAIN_WINDOW);
    ASSERT_TRUE(PumpUntil(
        [&] { return window.m_bSlideFinished && window.frameGeometry().right() == screen.right(); }));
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
    // Docking no longer holds the window at 200 x 400: its own least size is back.
    EXPECT_EQ(window.minimumSize(), QSize(kMinWindowWidth, kMinWindowHeight));

    // Left beyond every screen (a monitor went away), it is brought back.
    window.move(screen.right() + 500, screen.bottom() + 500);
    window.KeepReachable();
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()));
}

// Window managers keep a part of every window on screen and answer the program's own moves with a
// place of their own: that answer is no drag and must not undock the window. A drag of the user's
// that ends with the cursor at an edge still docks it there.
TEST_F(DockScreenTest, AWindowManagersAnswerToAnOwnMoveIsNoDragButAUserDragDocks)
{
    CMainDlg& window = OpenDockedRight();
    const QRect screen = window.screen()->geometry();
    QCursor::setPos(screen.center());
    ASSERT_TRUE(PumpUntil([&] { return window.frameGeometry().left() > screen.right() - 10; }));
    window.move(screen.right() - 40, 0);  // as a window manager would place it
    QTest::qWait(900);
    EXPECT_EQ(window.m_dock.edge, kDockRight);
    EXPECT_TRUE(window.IsHiddenAtEdge());

    // The user drags it to the left edge.
    QCursor::setPos(screen.left() + 5, screen.center().y());
    window.move(screen.left() + 30, 200);
    ASSERT_TRUE(PumpUntil([&] { return window.m_dock.edge == kDockLeft; }));
}

// A window docked at the top edge whose place along the edge lies beyond the screen (it was saved on
// a wider one, or the screen shrank): its strip comes on screen at the start and after a change of the
// screens, where the cursor reaches it, and it slides out inside the screen.
TEST_F(DockScreenTest, AWindowDockedBeyondTheScreenComesBackAlongItsEdge)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    settings.WndLeft = screen.right() + 400;
    settings.WndTop = 0;
    CMainDlg& window = OpenDocked(kDockTop);
    const auto stripOnScreen = [&] {
        const QRect frame = window.frameGeometry();
        return frame.left() >= screen.left() && frame.right() <= screen.right() &&
               frame.bottom() == screen.top() + kDockFrameWidth - 1;
    };
    EXPECT_TRUE(window.IsHiddenAtEdge());
    EXPECT_TRUE(PumpUntil(stripOnScreen)) << window.frameGeometry().x() << "," << window.frameGeometry().y();

    // The screen changed under it: the check that the change runs brings it back again.
    window.move(screen.right() + 400, window.frameGeometry().top());
    window.KeepReachable();
    EXPECT_TRUE(PumpUntil(stripOnScreen)) << window.frameGeometry().x() << "," << window.frameGeometry().y();

    // Touched, it slides out wholly on screen.
    window.SendMessage(WM_SHOW_MAIN_WINDOW);
    ASSERT_TRUE(PumpUntil([&] { return window.m_bSlideFinished && !window.IsHiddenAtEdge(); }));
    EXPECT_TRUE(PumpUntil([&] {
        return screen.contains(window.frameGeometry().adjusted(0, kDockEdgeWidth, 0, 0));
    })) << window.frameGeometry().x()
        << "," << window.frameGeometry().y();
}

}  // namespace
