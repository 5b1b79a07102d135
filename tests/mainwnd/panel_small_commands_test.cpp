// The buddy panel's small commands: large or small head images in the view shown, and the end of a
// remote assistance told in the peer's chat window.
#include "platform/text_encoding.h"
#include "tray_main_dlg_fixture.h"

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

TEST_F(TrayMainDlgTest, TheEndOfARemoteAssistanceIsToldInThePeersChatWindow)
{
    BuddyRecord* li = OnlineBuddy("li", "AABBCCDDEE01");
    li->address = inet_addr("198.18.0.5");
    RecordingChat* chat = ChatWith(li);
    DWORD stranger = inet_addr("198.18.0.99");
    panel->SendMessage(CBuddyPanelDlg::WM_REMOTE_ASSIST_ENDED, reinterpret_cast<WPARAM>(&stranger));
    panel->SendMessage(CBuddyPanelDlg::WM_REMOTE_ASSIST_ENDED, 0);
    EXPECT_FALSE(chat->isVisible());
    DWORD address = li->address;
    panel->SendMessage(CBuddyPanelDlg::WM_REMOTE_ASSIST_ENDED, reinterpret_cast<WPARAM>(&address));
    EXPECT_TRUE(chat->isVisible());
    EXPECT_TRUE(chat->m_viewMsg.toPlainText().contains(GbkToQString("退出远程协助.")));
}
