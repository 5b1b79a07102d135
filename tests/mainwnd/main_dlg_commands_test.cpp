// The main window's commands: the options of "基本设置" and their check marks, the view style,
// the status button's text, the status ids of older menus, the skin colour schemes that the buddy
// panel applies (and the notice page they recolour), the memo users that the panel shows, and the items of windows the program does not
// have yet.
#include "controls/menu_table.h"
#include "mainwnd/gfx_out_bar_ctrl.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/help_dlg.h"
#include "mainwnd/memo_users_dlg.h"
#include "mainwnd/modal_answer.h"
#include "mainwnd/panel_tool_bar.h"
#include "mainwnd/search_bar_dlg.h"
#include "mainwnd/web_notice.h"
#include "net/message_commands.h"
#include "platform/desktop_exec_line.h"
#include "platform/file_system.h"
#include "platform/program_path.h"
#include "platform/program_shortcut.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/text_encoding.h"
#include "support/fake_desktop_handler.h"
#include "support/pump_events.h"
#include "support/recorded_program_starts.h"
#include "transfer/my_shares_dlg.h"
#include "tray_main_dlg_fixture.h"

#include <QPushButton>
#include <QTextFrame>
#include <QTest>

#include <filesystem>

namespace {

using MainDlgCommandsTest = TrayMainDlgTest;

TEST_F(MainDlgCommandsTest, EachOptionInvertsItsValueAndItsCheckMarkFollows)
{
    // Each value is read through a function, because it has to be looked at again after the
    // command. For the two notification items the stored bit means "off", so their functions
    // invert it.
    const struct {
        UINT id;
        std::function<bool()> isSet;  // the value the item stands for
    } options[] = {
        {32845, [&] { return settings.StartRun != 0; }},
        {32846, [&] { return settings.StartAutoMin != 0; }},
        {32847, [&] { return settings.DbClickAutoMin != 0; }},
        {32848, [&] { return settings.AutoHideWnd != 0; }},
        {32849, [&] { return settings.LOGCHECK_STR != 0; }},
        {32850, [&] { return settings.ShowInputStatus != 0; }},
        {32851, [&] { return (settings.StatusValue & 0x01) == 0; }},  // announce my entry
        {32852, [&] { return (settings.StatusValue & 0x02) == 0; }},  // announce my exit
        {32853, [&] { return settings.NoTice != 0; }},
        {32854, [&] { return settings.NoTice2 != 0; }},
        {32940, [&] { return settings.AutoReply != 0; }},
        {33097, [&] { return settings.IPMsgCompatible != 0; }},
    };
    for (const auto& option : options) {
        const bool before = option.isSet();
        EXPECT_EQ(window->OnUpdateCommand(option.id).checked, before) << option.id;
        // SendMessage returns after the command has been handled, so value and check mark can be
        // compared at once. Both must flip together, whatever the value was at the start.
        window->SendMessage(WM_COMMAND, option.id);
        EXPECT_NE(option.isSet(), before) << option.id;
        EXPECT_EQ(window->OnUpdateCommand(option.id).checked, !before) << option.id;
        EXPECT_TRUE(window->OnUpdateCommand(option.id).enabled) << option.id;
    }
    // "上线时通知其他用户" is checked while bit 0x01 is clear; choosing it sets the bit.
    settings.StatusValue = 0;
    // The loop above only proves that something changed; starting from 0 pins down which bit is
    // set and in which direction.
    window->SendMessage(WM_COMMAND, 32851);
    EXPECT_EQ(settings.StatusValue, 0x01u);
}

TEST_F(MainDlgCommandsTest, TheViewStyleItemsSwitchTheViewAndCheckTheCurrentOne)
{
    panel->CreateWindowHandle();
    // The two items behave as a pair over one setting: 33070 stands for 1 and 33069 for 0.
    settings.MembersShowMode = 1;
    EXPECT_TRUE(window->OnUpdateCommand(33070).checked);
    EXPECT_FALSE(window->OnUpdateCommand(33069).checked);
    window->SendMessage(WM_COMMAND, 33069);
    EXPECT_EQ(settings.MembersShowMode, 0);
    EXPECT_TRUE(window->OnUpdateCommand(33069).checked);
    window->SendMessage(WM_COMMAND, 33070);
    EXPECT_EQ(settings.MembersShowMode, 1);
}

TEST_F(MainDlgCommandsTest, StatusCommandsNameTheStatusOnTheStatusButton)
{
    // The button is found by its object name, which is its control number as text.
    QPushButton* button = window->SearchBar()->findChild<QPushButton*>(QStringLiteral("1237"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(QStringToGbk(button->text()), "在线▼");
    // Invisible and online both have index 0, so the index alone cannot tell them apart and the
    // button text is checked too. The order matters: the list ends with online, which the last
    // check of this test relies on.
    const struct {
        UINT id;
        int statusIndex;
        std::string text;
    } cases[] = {
        {33128, 2, "用餐▼"}, {33135, 0, "隐身▼"}, {33126, 0, "在线▼"},
        {32933, 2, "用餐▼"},  // an older menu's id for the same status
        {32942, 0, "在线▼"},
    };
    for (const auto& c : cases) {
        window->SendMessage(WM_COMMAND, c.id);
        EXPECT_EQ(settings.StatusIndex, c.statusIndex) << c.id;
        EXPECT_EQ(QStringToGbk(button->text()), c.text) << c.id;
    }
    // 33095 flips invisibility.
    window->SendMessage(WM_COMMAND, 33095);
    // The command toggles, so sending it twice returns the bit to its clear state.
    EXPECT_NE(settings.StatusValue & kStatusInvisible, 0u);
    window->SendMessage(WM_COMMAND, 33095);
    EXPECT_EQ(settings.StatusValue & kStatusInvisible, 0u);
    // The older online id is offered only while an away status is on.
    EXPECT_FALSE(window->OnUpdateCommand(32942).enabled);
}

TEST_F(MainDlgCommandsTest, SkinSchemesSetTheEightColoursAndRepaintTheBars)
{
    panel->CreateWindowHandle();
    panel->OnInitDialog();
    // Three colours feed seven of the settings; the eighth, the font colour, is the same for every
    // scheme. 33118 and 33116 carry equal values but are kept apart in the list, so each step
    // changes the bar colours and a command without effect is noticed.
    const struct {
        UINT id;
        COLORREF frame, leftTop, rightBottom;
    } schemes[] = {
        {33117, 0xD490E5, 0xFAE8FF, 0xF8DDFF}, {33118, 0xE5B88F, 0xFAECD9, 0xFFFBDD},
        {33119, 0xE89494, 0xFFE8E8, 0xFFD3D3}, {33120, 0x8DE2A9, 0xE8FFF0, 0xD0FFDF},
        {33121, 0x8DCDE2, 0xF6FDFF, 0xDDF7FF}, {33122, 0x9292E7, 0xE8E8FF, 0xD0D0FF},
        {33136, 0x9E9E9E, 0xD8E9EC, 0xD8E9EC}, {33116, 0xE5B88F, 0xFAECD9, 0xFFFBDD},
    };
    for (const auto& scheme : schemes) {
        // All schemes set the same font colour, so it is cleared first; otherwise only the first
        // round would prove that it is written.
        settings.ChatFontColor = 0;
        EXPECT_TRUE(window->OnUpdateCommand(scheme.id).enabled) << scheme.id;
        window->SendMessage(WM_COMMAND, scheme.id);
        EXPECT_EQ(settings.MainBarFrameColor, scheme.frame) << scheme.id;
        EXPECT_EQ(settings.MainBarLeftTopColor, scheme.leftTop) << scheme.id;
        EXPECT_EQ(settings.MainBarRightBtmColor, scheme.rightBottom) << scheme.id;
        EXPECT_EQ(settings.MainBarRightBtm2Color, scheme.rightBottom) << scheme.id;
        EXPECT_EQ(settings.ChatBkColor1, scheme.leftTop) << scheme.id;
        EXPECT_EQ(settings.ChatBkColor2, scheme.rightBottom) << scheme.id;
        EXPECT_EQ(settings.ChatMsgWndFrameClr, scheme.frame) << scheme.id;
        EXPECT_EQ(settings.ChatFontColor, 0x933E1Eu) << scheme.id;
        // Reads the colour from the living tool strip, which shows that the scheme reached the
        // window and not just the settings.
        EXPECT_EQ(panel->m_toolStrip->GetBkColor(), scheme.leftTop) << scheme.id;
    }
}

TEST_F(MainDlgCommandsTest, AFetchedNoticeAndASkinChangeReachThePagesOfTheOpenChatWindows)
{
    panel->CreateWindowHandle();
    panel->OnInitDialog();
    settings.ChatShowWeb = 1;
    // A notice page has to exist on disk before the chat window opens.
    ASSERT_TRUE(app.WriteDefaultNoticePage());
    RecordingChat* chat = ChatWith(OnlineBuddy("li", "AABBCC0000E1"));
    chat->m_pSettings = &settings;
    chat->show();
    // The chat has not loaded the page yet, so the text found later can only have come in through
    // the message sent below.
    ASSERT_FALSE(chat->m_sideWebPage.HasNavigated());

    // The fetch thread writes the page and tells the main window, which renews the open windows.
    const std::string page = GetWebAccessPagePath();
    // Does the work of the fetch thread here in the test: it overwrites the page file the chat
    // windows show, using the current skin's background.
    ASSERT_TRUE(SaveNoticeHtml(page, "<html><body text=#0000FF bgcolor=#FFFFFF>fetched notice</body></html>", false,
                               PageBackground(&settings)));
    // Handled before SendMessage returns, so the page can be checked without pumping events.
    window->SendMessage(WM_WEB_NOTICE_READY);
    ASSERT_TRUE(chat->m_sideWebPage.isVisible());
    EXPECT_TRUE(chat->m_sideWebPage.toPlainText().contains("fetched notice"));

    // A skin scheme recolours the page, and the window shows it in the new colour.
    window->SendMessage(WM_COMMAND, 33120);
    // This is the left top colour of scheme 33120, and the page takes its background from it.
    ASSERT_EQ(settings.ChatBkColor1, 0xE8FFF0u);
    // The scheme must have rewritten the page file itself, not merely the view.
    EXPECT_NE(ReadJoinedLines(page).find("bgcolor=" + HtmlColour(0xE8FFF0)), std::string::npos);
    // A COLORREF keeps red in its lowest byte, so 0xE8FFF0 is red F0, green FF and blue E8.
    EXPECT_EQ(chat->m_sideWebPage.document()->rootFrame()->frameFormat().background().color(), QColor(0xF0, 0xFF, 0xE8));
    // Recolouring must keep the fetched text and not fall back to the default page.
    EXPECT_TRUE(chat->m_sideWebPage.toPlainText().contains("fetched notice"));
}

// Only the enabled state is asked for; none of these commands is sent, so no window opens.
TEST_F(MainDlgCommandsTest, ItemsOfWindowsThatExistAreEnabled)
{
    panel->CreateWindowHandle();
    EXPECT_TRUE(window->OnUpdateCommand(33174).enabled);  // the plug-in manager, with the settings
    EXPECT_TRUE(window->OnUpdateCommand(33077).enabled);  // the day plan, over the schedule folder
    EXPECT_TRUE(window->OnUpdateCommand(33078).enabled);  // the settings dialog
    EXPECT_TRUE(window->OnUpdateCommand(33079).enabled);  // the multi-person window
}

// "联机帮助" opens the help thread below the configured web service, is greyed without one, and says
// so when the desktop opens nothing for it.
TEST_F(MainDlgCommandsTest, TheOnlineHelpFollowsTheServiceAddressAndSaysWhenNothingOpensIt)
{
    panel->CreateWindowHandle();
    // Without a service address there is nothing to open, and the item must be greyed.
    settings.WebServiceUrl.clear();
    EXPECT_FALSE(window->OnUpdateCommand(33115).enabled);
    settings.WebServiceUrl = "http://svc.test";
    EXPECT_TRUE(window->OnUpdateCommand(33115).enabled);
    {
        // Records program starts while it lives. The block ends it before the fake desktop handler
        // below takes over.
        RecordedProgramStarts starts;
        window->SendMessage(WM_COMMAND, 33115);
        // Exactly one start is expected, with the whole address as a single argument, so its "?"
        // and "&" arrive unchanged.
        EXPECT_EQ(starts.calls, (std::vector<std::vector<std::string>>{
                                    {"xdg-open", "http://svc.test/viewthread.php?tid=4&extra=page%3D1"}}));
    }
    std::vector<std::string> told;
    // Collects the text of the message box and answers it, since no user is there to close it.
    SetPromptScript([&](const PromptRecord& box) {
        told.push_back(box.text);
        return IDOK;
    });
    {
        FakeDesktopHandler noBrowser(3);
        window->SendMessage(WM_COMMAND, 33115);
        // The failure becomes known only through the event loop, so waiting has to happen before
        // the fake handler goes out of scope.
        EXPECT_TRUE(PumpUntil([&] { return !told.empty(); }));
    }
    SetPromptScript({});
    // The value 3 given to the fake handler must come back in the wording of the message, next to
    // the full address.
    EXPECT_EQ(told, std::vector<std::string>{"无法打开“http://svc.test/viewthread.php?tid=4&extra=page%3D1”：" +
                                             DesktopHandlerFailure(3) + "。"});
}

TEST_F(MainDlgCommandsTest, TheShortcutItemsPutALauncherOfTheProgramInTheApplicationsMenu)
{
    // The launcher is named after the running program, which here is the test program.
    const std::string launcher = ShortcutFolder(ShortcutPlace::kApplicationsMenu) + "/test_mainwnd.desktop";
    // A launcher left by an earlier run would let the test pass without the command doing
    // anything. Removing a file that does not exist is no error.
    std::filesystem::remove(launcher);
    EXPECT_TRUE(window->OnUpdateCommand(33138).enabled);
    window->SendMessage(WM_COMMAND, 33138);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(launcher, text));
    // The expected line goes through FormatExecLine as well, so a program path that needs quoting
    // still matches.
    EXPECT_NE(text.find("Exec=" + FormatExecLine({CurrentProgramPath()})), std::string::npos);
    // Leaves no entry for the test program behind in the applications menu.
    std::filesystem::remove(launcher);
}

TEST_F(MainDlgCommandsTest, EscapeAndReturnNeitherCloseNorHideTheWindow)
{
    window->show();
    // A Qt dialog closes on Escape by default, which must not happen to the main window.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainDlgCommandsTest, TheAboutItemOpensTheHelpDialog)
{
    panel->CreateWindowHandle();
    EXPECT_TRUE(window->OnUpdateCommand(33081).enabled);
    QString title;
    // Has to be set up before the command is sent, because the command returns only after the
    // dialog has closed. The title is copied out while the dialog still exists, and it stays empty
    // if none appears.
    WhenDialogShows<CHelpDlg>([&title](CHelpDlg& dialog) {
        title = dialog.windowTitle();
        dialog.accept();
    });
    window->SendMessage(WM_COMMAND, 33081);
    EXPECT_EQ(title, GbkToQString("帮助---托维克(Tovik)"));
}

TEST_F(MainDlgCommandsTest, TheMemoUsersItemOpensThePanelsMemoUsersDialog)
{
    panel->CreateWindowHandle();
    EXPECT_TRUE(window->OnUpdateCommand(33143).enabled);
    bool shown = false;
    // Closes the dialog from within, otherwise the command below would not return.
    WhenDialogShows<CMemoUsersDlg>([&shown](CMemoUsersDlg& dialog) {
        shown = true;
        dialog.reject();
    });
    window->SendMessage(WM_COMMAND, 33143);
    EXPECT_TRUE(shown);
}

TEST_F(MainDlgCommandsTest, TheShareSettingsItemsOfTheMainAndPanelMenusOpenTheMySharesDialog)
{
    panel->CreateWindowHandle();
    EXPECT_TRUE(window->OnUpdateCommand(33084).enabled);
    EXPECT_TRUE(panel->BuddyCommandState(ID_SHARE_SETTINGS).enabled);
    // Both menus lead to the same dialog under different ids, so the check runs once against the
    // main window and once against the panel.
    for (const MessageWindow* target : std::vector<const MessageWindow*>{window.get(), panel}) {
        // Counted afresh for each target, so a dialog that opens twice fails as well as one that
        // does not open.
        int shown = 0;
        WhenDialogShows<CMySharesDlg>([&shown](CMySharesDlg& dialog) {
            ++shown;
            EXPECT_EQ(dialog.windowTitle(), GbkToQString("文件共享设置(支持文件拖放)"));
            dialog.reject();
        });
        // Picks the id that belongs to the target: 33084 for the main window, ID_SHARE_SETTINGS
        // for the panel. The cast brings both pointers to the same base type for the comparison.
        target->SendMessage(WM_COMMAND, target == static_cast<const MessageWindow*>(window.get()) ? 33084 : ID_SHARE_SETTINGS);
        EXPECT_EQ(shown, 1);
    }
}

}  // namespace
