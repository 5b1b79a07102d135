/*
 * Checks the user information window on two levels: the texts worked out from a buddy record and
 * its memo, and the windows opened for an identity, either directly or by a click on a chat link.
 * The window tests put a buddy online through the main-window fixture, ask for the window and then
 * look for visible dialogs among Qt's top-level widgets. These windows stay open after the call
 * that made them, so the fixture has to close them itself.
 */
#include "mainwnd/user_info_dlg.h"

#include "controls/chat_hyper_link.h"
#include "mainwnd/tray_main_dlg_fixture.h"
#include "platform/text_encoding.h"
#include "support/pump_events.h"

#include <QApplication>
#include <QTest>
#include <QLineEdit>

namespace {

TEST(UserInfo, DescribesTheBuddyWithItsMemoRecord)
{
    CSettings settings{0, 0};
    BuddyRecord buddy = MakeBuddy({.name = "小王", .host = "PC7", .user = "wang", .ip = "198.18.0.7",
                                   .peerGroup = "研发部", .localGroup = "同事"});
    std::strcpy(buddy.announcedNickname, "王");
    std::strcpy(buddy.identity, "00AA11BB22CC");
    std::strcpy(buddy.personalText, "签名");
    // Six memo fields split at "#~$#" fill texts 9 to 14 in order. Empty fields keep their place:
    // the second is empty, so "139" lands at index 11, not 10.
    settings.memoUsesInfos["00AA11BB22CC"] = "010-1#~$##~$#139#~$#w@x.cn#~$##~$#";
    const UserInfoTexts texts = DescribeUserInfo(buddy, &settings);
    EXPECT_EQ(texts, (UserInfoTexts{"王", "小王", "PC7", "wang", "研发部", "同事", "198.18.0.7", "00AA11BB22CC",
                                    "签名", "010-1", "", "139", "w@x.cn", "", ""}));
    // A plain IPMSG client has no personal text to show; a buddy without a memo record no fields.
    buddy.extensionLevel = 0;
    std::strcpy(buddy.identity, "00AA11BB22CD");
    const UserInfoTexts plain = DescribeUserInfo(buddy, &settings);
    EXPECT_EQ(plain[8], "对方在使用飞鸽传书(IPMSG),无个性签名");
    for (int i = 9; i < kUserInfoFields; ++i)
        EXPECT_EQ(plain[i], "");
}

class UserInfoWindow : public TrayMainDlgTest {
protected:
    // The open information windows, each described by its identity field.
    static std::vector<std::string> OpenWindows()
    {
        std::vector<std::string> shown;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = dynamic_cast<CUserInfoDlg*>(widget);
            if (window == nullptr || !window->isVisible()) continue;
            const auto* identity = window->findChild<QLineEdit*>("1085");
            // A window without the field is listed as "?", so it spoils the comparison instead of
            // going unnoticed.
            shown.push_back(identity != nullptr ? QStringToGbk(identity->text()) : std::string("?"));
        }
        return shown;
    }
    static void CloseAll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<CUserInfoDlg*>(widget)) window->close();
        PumpFor(std::chrono::milliseconds(10));
    }
    // Runs before the base fixture is torn down, so the windows close while app still exists.
    ~UserInfoWindow() override { CloseAll(); }
};

TEST_F(UserInfoWindow, OpensForAnOnlineIdentityOnly)
{
    OnlineBuddy("Amy", "00AA11BB22CC");
    app.ShowUserInfo("00AA11BB22CC  ");  // trailing blanks are not part of the key
    app.ShowUserInfo("00AA11BB22CD");    // nobody online has it
    app.ShowUserInfo("   ");
    EXPECT_EQ(OpenWindows(), std::vector<std::string>{"00AA11BB22CC"});
    // A second look opens a second snapshot; closing frees each.
    app.ShowUserInfo("00AA11BB22CC");
    EXPECT_EQ(OpenWindows().size(), 2u);
    CloseAll();
    EXPECT_TRUE(OpenWindows().empty());
}

TEST_F(UserInfoWindow, AChatLinkWithAUserKeyOpensTheWindow)
{
    OnlineBuddy("Amy", "00AA11BB22CC");
    CChatHyperLink link(nullptr);
    // The link has a URL too; the click must still open the window for the key.
    link.m_strUserKey = "00AA11BB22CC";
    link.SetURL("http://198.18.0.9/");
    link.resize(80, 20);
    link.show();
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(OpenWindows(), std::vector<std::string>{"00AA11BB22CC"});
}

}  // namespace
