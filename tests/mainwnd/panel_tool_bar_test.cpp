// The panel's tool strip: which button a mouse position means, the click message to the notify
// window, greyed buttons, the hover frame, and the panel running the button's command.
#include "mainwnd/panel_tool_bar.h"

#include "common/settings.h"
#include "controls/color_math.h"
#include "controls/user_list_ctrl.h"
#include "desktop/work_area.h"
#include "folder_bar_fixture.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/find_buddy_dlg.h"
#include "mainwnd/help_dlg.h"
#include "mainwnd/modal_answer.h"
#include "mainwnd/shell_services.h"
#include "net/msg_engine.h"
#include "support/panel_over_test_engine.h"

#include <gtest/gtest.h>

#include <QTest>

TEST(PanelToolBarTest, AClickTellsTheNotifyWindowTheButtonUnderTheRelease)
{
    RecordingWindow owner;
    owner.resize(300, 40);
    CPanelToolBar strip;
    ASSERT_TRUE(strip.Create(0, 0, &owner, 1227));
    EXPECT_EQ(strip.geometry(), QRect(0, 0, 198, 16));
    strip.show();

    // Without a notify window a click does nothing.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(10, 8));
    EXPECT_TRUE(owner.received.empty());

    strip.SetNotifyWnd(owner.GetSafeHwnd());
    const struct {
        int x;
        WPARAM button;
    } clicks[] = {{0, 0}, {24, 0}, {25, 1}, {110, 4}, {197, 7}};
    for (const auto& click : clicks) {
        owner.received.clear();
        QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(click.x, 8));
        ASSERT_EQ(owner.received.size(), 1u) << click.x;
        EXPECT_EQ(owner.received[0].message, WM_TOOLSTRIP_CLICKED);
        EXPECT_EQ(owner.received[0].wParam, click.button) << click.x;
    }
    EXPECT_EQ(CPanelToolBar::ButtonAt(200), -1);
    EXPECT_STREQ(CPanelToolBar::ButtonTip(3), "搜索,在列表中搜索用户");

    // A greyed button ignores its clicks.
    strip.SetButtonEnabled(5, false);
    owner.received.clear();
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(5 * 25 + 10, 8));
    EXPECT_TRUE(owner.received.empty());
}

TEST(PanelToolBarTest, TheHoveredButtonIsFramedUntilTheCursorLeaves)
{
    CPanelToolBar strip;
    strip.Create(0, 0, nullptr, 1227);
    strip.SetBkColor(0x00FF00);
    strip.show();
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 8), QPointF(60, 8), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&strip, &move);
    EXPECT_EQ(strip.HoverIndex(), 2);
    QImage image(strip.size(), QImage::Format_RGB32);
    strip.render(&image);
    EXPECT_EQ(image.pixelColor(22, 8), ToQColor(0x00FF00));      // between two icons: the face
    EXPECT_NE(image.pixelColor(50, 8), ToQColor(0x00FF00));      // the frame of button 2
    QCursor::setPos(strip.mapToGlobal(QPoint(400, 300)));
    strip.CheckCursorLeft();
    EXPECT_EQ(strip.HoverIndex(), -1);
}

namespace {

// A panel with its window and tool strip, as the program starts it.
struct StartedPanel {
    explicit StartedPanel(ShellServices* shell = nullptr) : panel(shell)
    {
        settings.Load();
        panel.engine.SetSettings(&settings);
        panel.CreateWindowHandle();
        panel.OnInitDialog();
    }
    CSettings settings{0, 0};
    PanelOverTestEngine panel;
};

}  // namespace

// A shell with the window of everybody's shares, which counts its showings.
struct SharesShell : ShellServices {
    BOOL CanShowPublicShares() const override { return TRUE; }
    void ShowPublicShares() override { ++shown; }
    int shown = 0;
};

TEST(PanelToolBarTest, TheSharesButtonOpensTheApplicationsWindowOfEverybodysShares)
{
    SharesShell shell;
    StartedPanel started(&shell);
    ASSERT_NE(started.panel.m_toolStrip, nullptr);
    EXPECT_TRUE(started.panel.m_toolStrip->IsButtonEnabled(4));
    started.panel.SendMessage(WM_TOOLSTRIP_CLICKED, 4);
    EXPECT_EQ(shell.shown, 1);
}

TEST(PanelToolBarTest, ThePanelRunsTheCommandOfTheClickedButton)
{
    StartedPanel started;
    CSettings& settings = started.settings;
    PanelOverTestEngine& panel = started.panel;
    ASSERT_NE(panel.m_toolStrip, nullptr);
    panel.show();
    panel.resize(240, 400);
    EXPECT_EQ(panel.m_toolStrip->geometry(), QRect(0, 384, 240, 16));
    EXPECT_EQ(panel.m_toolStrip->GetBkColor(), settings.MainBarLeftTopColor);
    // Every button but the public shares, the application's window (no application here), runs here.
    const bool enabled[] = {true, true, true, true, false, true, true, true};
    for (int i = 0; i < CPanelToolBar::kButtonCount; ++i) EXPECT_EQ(panel.m_toolStrip->IsButtonEnabled(i), enabled[i]) << i;

    // Button 0 posts the refresh; an index past the strip does nothing.
    panel.SendMessage(WM_TOOLSTRIP_CLICKED, 8);
    panel.SendMessage(WM_TOOLSTRIP_CLICKED, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.engine.refreshes, 1);

    // Button 3 opens the find dialog over the view shown, 25 pixels left of the work area's right
    // edge with its top at the middle of the work area's height, the first time only.
    settings.MembersShowMode = 0;
    panel.SendMessage(WM_TOOLSTRIP_CLICKED, 3);
    ASSERT_NE(panel.m_pFindDlg, nullptr);
    CFindBuddyDlg& find = *panel.m_pFindDlg;
    EXPECT_TRUE(find.isVisible());
    EXPECT_EQ(find.m_nMode, 0);
    EXPECT_EQ(find.m_pList, static_cast<CSkinListCtrl*>(panel.m_list));
    EXPECT_EQ(find.m_pTree, panel.m_tree);
    const QRect work = PrimaryWorkArea();
    EXPECT_EQ(find.pos(), QPoint(work.right() + 1 - find.width() - 25, work.top() + work.height() / 2));
    find.hide();
    find.move(10, 10);
    settings.MembersShowMode = 1;
    panel.SendMessage(WM_TOOLSTRIP_CLICKED, 3);
    EXPECT_TRUE(find.isVisible());
    EXPECT_EQ(find.m_nMode, 1);
    EXPECT_EQ(find.pos(), QPoint(10, 10));

    // Button 7 runs the help dialog modally.
    bool helpShown = false;
    WhenDialogShows<CHelpDlg>([&helpShown](CHelpDlg& dialog) {
        helpShown = true;
        dialog.accept();
    });
    panel.SendMessage(WM_TOOLSTRIP_CLICKED, 7);
    EXPECT_TRUE(helpShown);
}
