// The buddy panel's small commands: large or small head images in the view shown, and a skin scheme
// reaching the open chat windows.
#include "chat/multi_chat_dlg.h"
#include "controls/color_math.h"
#include "mainwnd/buddy_commands.h"
#include "platform/text_encoding.h"
#include "tray_main_dlg_fixture.h"

#include <QImage>

#include <arpa/inet.h>

TEST_F(TrayMainDlgTest, LargeAndSmallImagesFollowTheViewShownAndAreSaved)
{
    const struct {
        int mode;  // MembersShowMode: 0 list, 1 tree
        UINT command;
        int large, largeTree;
    } cases[] = {{0, 32801, 1, 0}, {0, 32802, 0, 0}, {1, 32801, 0, 1}, {1, 32802, 0, 0}};
    for (const auto& c : cases) {
        settings.MembersShowMode = c.mode;
        settings.LargeImage = settings.LargeTreeImage = 0;
        panel->SendMessage(WM_COMMAND, c.command);
        EXPECT_EQ(settings.LargeImage, c.large) << c.mode << c.command;
        EXPECT_EQ(settings.LargeTreeImage, c.largeTree) << c.mode << c.command;
        EXPECT_TRUE(panel->BuddyCommandState(c.command).checked);
        EXPECT_FALSE(panel->BuddyCommandState(c.command == 32801 ? 32802 : 32801).checked);
    }
}

// A skin scheme chosen from the menu reaches the open chat windows at once, hidden ones too: the
// splitter above the input box and the doodle tool strip take the frame and background colours.
TEST_F(TrayMainDlgTest, ASkinSchemeReachesTheOpenChatWindows)
{
    settings.MembersShowMode = 0;
    RecordingChat* chat = ChatWith(OnlineBuddy("li", "AABBCCDDEE01"));
    chat->resize(600, 477);
    panel->RefillList();
    panel->SendMessage(WM_COMMAND, ID_MULTI_SEND);
    ASSERT_NE(app.MultiChatWindow(), nullptr);
    const COLORREF oldFrame = settings.ChatMsgWndFrameClr;
    panel->SendMessage(WM_COMMAND, 33117);  // 贵族紫
    ASSERT_NE(settings.ChatMsgWndFrameClr, oldFrame);
    const QColor frame = ToQColor(settings.ChatMsgWndFrameClr), face = ToQColor(settings.ChatBkColor1);
    const std::pair<QWidget*, CSplitterBar*> windows[] = {
        {chat, &chat->m_splitterInput},
        {app.MultiChatWindow().get(), &app.MultiChatWindow()->m_splitterInput}};
    for (const auto& [window, splitter] : windows) {
        SCOPED_TRACE(window->metaObject()->className());
        const QImage bar = splitter->grab().toImage();
        ASSERT_FALSE(bar.isNull());
        EXPECT_EQ(bar.pixelColor(0, 0), frame);
        QWidget* strip = window->findChild<QWidget*>(QStringLiteral("1181"));
        ASSERT_NE(strip, nullptr);
        const QImage shot = strip->grab().toImage();
        EXPECT_EQ(shot.pixelColor(0, 1), frame);
        EXPECT_EQ(shot.pixelColor(0, shot.height() - 1), frame);
        int faced = 0;
        for (int x = 0; x < shot.width(); ++x) faced += shot.pixelColor(x, 5) == face ? 1 : 0;
        EXPECT_GT(faced, 0);
    }
}
