/*
 * Checks the main window with and without captions it draws itself. The derived fixture turns the
 * caption switch on before the window exists, and its tests then look at the layout, the close
 * action and the window menu. The last test uses the plain fixture, where no skinned frame exists
 * and the search bar starts at (0, 0).
 */
#include "controls/skinned_caption.h"
#include "mainwnd/help_dlg.h"
#include "mainwnd/search_bar_dlg.h"
#include "modal_answer.h"
#include "platform/text_encoding.h"
#include "support/pump_events.h"
#include "tray_main_dlg_fixture.h"

#include <QAction>
#include <QMenu>

namespace {

// The windows draw their own captions while the main window is made, as a start with `DrawTitleBar` has it.
struct OwnCaptionsOn {
    OwnCaptionsOn() { SetOwnCaptionSwitch(true); }
    ~OwnCaptionsOn() { SetOwnCaptionSwitch(false); }
};

// The order of the bases matters: OwnCaptionsOn is constructed first, so the switch is already on
// when TrayMainDlgTest makes the window, and it is destroyed last.
class MainWindowCaptionTest : public OwnCaptionsOn, public TrayMainDlgTest {};

TEST_F(MainWindowCaptionTest, TheBandHasTheCloseButtonAloneAndTheBarsSitBelowIt)
{
    CSkinnedFrame* frame = SkinnedFrameOf(*window);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->Look().icon || frame->Look().minimise || frame->Look().maximise);
    const QRect client = ClientRectOf(*window);
    EXPECT_EQ(window->SearchBar()->geometry().topLeft(), client.topLeft());
    EXPECT_EQ(window->FolderBar().geometry().bottom(), client.bottom());
    EXPECT_EQ(window->FolderBar().geometry().width(), client.width());

    // The close button puts the window away, as the window manager's would.
    window->show();
    frame->Act(CaptionPart::kClose, {});
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowCaptionTest, TheWindowMenuEndsWithTheAboutBox)
{
    const std::unique_ptr<QMenu> menu = SkinnedFrameOf(*window)->MakeWindowMenu();
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator()) texts << action->text();
    EXPECT_EQ(texts, QStringList({GbkToQString("关闭(&C)"), GbkToQString("关于 Tovik(&A)...")}));

    QString shown;
    // Set up before the trigger, which stays in the box's modal loop until accept() ends it.
    WhenDialogShows<CHelpDlg>([&shown](CHelpDlg& box) {
        shown = box.windowTitle();
        box.accept();
    });
    menu->actions().back()->trigger();
    EXPECT_EQ(shown, GbkToQString("帮助---托维克(Tovik)"));
}

TEST_F(TrayMainDlgTest, WithoutTheSwitchTheMainWindowKeepsTheWindowManagersCaption)
{
    EXPECT_EQ(SkinnedFrameOf(*window), nullptr);
    EXPECT_FALSE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->SearchBar()->geometry().topLeft(), QPoint(0, 0));
}

}  // namespace
