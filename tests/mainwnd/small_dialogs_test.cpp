// The send-to-address dialog, the auto-reply text and the opacity of each kind of window.
#include "calendar/schedule_keeper.h"
#include "chat/multi_chat_dlg.h"
#include "common/ip_address_text.h"
#include "controls/notice_popup_dlg.h"
#include "desktop/window_opacity.h"
#include "mainwnd/auto_reply_dlg.h"
#include "controls/dialog_fields.h"
#include "mainwnd/send_to_ip_dlg.h"
#include "modal_answer.h"
#include "net/message_commands.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "settingsui/settings_dlg.h"
#include "transfer/transfer_monitor_dlg.h"
#include "tray_main_dlg_fixture.h"

#include <QLineEdit>
#include <QPushButton>

#include <arpa/inet.h>

namespace {

constexpr UINT kAutoReplyTextCommand = 32941;

// The helpers look the dialog up in the app on each call and use it unchecked, so OpenSendToIp
// must have run before any of them.
class SmallDialogsTest : public TrayMainDlgTest {
protected:
    CSendToIpDlg& SendToIp() { return *app.SendToIpWindow(); }
    QLineEdit* Field(int id)
    {
        // The cast is not checked at run time: the id has to belong to a line edit, as in Click it
        // has to belong to a push button.
        return static_cast<QLineEdit*>(DialogControl(app.SendToIpWindow().get(), id));
    }
    void Click(int id) { static_cast<QPushButton*>(DialogControl(app.SendToIpWindow().get(), id))->click(); }
};

}  // namespace

TEST_F(SmallDialogsTest, SendToAddressSendsEachTextAsAPlainMessageAndStaysOpenEmpty)
{
    // Set before the dialog opens, which is when it is applied. The value is a percentage of
    // transparency: 255 - 76 leaves the alpha of 179 expected below.
    settings.OtherOpacity = 30;
    app.OpenSendToIp(ParseIpAddress("198.18.0.7"));
    ASSERT_NE(app.SendToIpWindow(), nullptr);
    EXPECT_TRUE(SendToIp().isVisible());
    EXPECT_NEAR(SendToIp().windowOpacity(), 179 / 255.0, 0.01);  // 30 x 255 / 100 truncates to 76
    EXPECT_EQ(SendToIp().GetAddress(), ParseIpAddress("198.18.0.7"));

    SetEditText(Field(1152), "你好");
    // Sending clears the text field, so the second click sends an empty message.
    Click(1217);
    Click(1217);  // an empty text goes too
    ASSERT_EQ(manager.sent.size(), 2u);
    // The manager receives the address in network byte order, as inet_addr gives it, while
    // GetAddress returns host order and is compared with ParseIpAddress.
    EXPECT_EQ(manager.sent[0].address, inet_addr("198.18.0.7"));
    EXPECT_EQ(manager.sent[0].port, htons(2425));
    EXPECT_NE(manager.sent[0].bytes.find(":32:你好"), std::string::npos);
    // The last five bytes are the four of ":32:" and a closing zero byte, so nothing stands
    // between them when the text is empty.
    EXPECT_EQ(manager.sent[1].bytes.substr(manager.sent[1].bytes.size() - 5), ":32:" + std::string(1, '\0'));
    EXPECT_TRUE(Field(1152)->text().isEmpty());

    // "退出" only hides; opening again reuses the dialog with an empty address and text.
    CSendToIpDlg* first = app.SendToIpWindow().get();
    SetEditText(Field(1152), "left over");
    Click(1218);
    EXPECT_FALSE(first->isVisible());
    app.OpenSendToIp(0);
    EXPECT_EQ(app.SendToIpWindow().get(), first);
    EXPECT_EQ(SendToIp().GetAddress(), 0u);
    EXPECT_TRUE(Field(1152)->text().isEmpty());
    manager.sent.clear();
    Click(1217);  // a blank address is 0.0.0.0
    ASSERT_EQ(manager.sent.size(), 1u);
    EXPECT_EQ(manager.sent[0].address, 0u);
}

TEST_F(SmallDialogsTest, AddressFieldReadsBlankNumbersAsZero)
{
    const struct {
        const char* typed;
        const char* address;
    } cases[] = {{"192.168.1.200", "192.168.1.200"}, {"10..3.", "10.0.3.0"}, {"...", "0.0.0.0"},
                 {"300.1.1.1", "255.1.1.1"}};
    QWidget owner;
    QLineEdit* field = IpAddressEdit(&owner, 1080);
    for (const auto& c : cases) {
        field->setText(c.typed);
        EXPECT_EQ(ReadIpAddressEdit(field), ParseIpAddress(c.address)) << c.typed;
    }
}

// The first dialog shows the default text and is closed with OK, which stores 258 of the 259 bytes
// typed. The second is rejected, so the setting must still hold the 258.
TEST_F(SmallDialogsTest, AutoReplyTextIsStoredOnOkOnlyAndCutAt258Bytes)
{
    WhenDialogShows<CAutoReplyDlg>([](CAutoReplyDlg& dialog) {
        EXPECT_EQ(EditText(dialog.m_replyEdit), "您好，我现在有事，一会与您联系!");
        SetEditText(dialog.m_replyEdit, std::string(259, 'x'));  // one byte too many
        static_cast<QPushButton*>(DialogControl(&dialog, IDOK))->click();
    });
    window->SendMessage(WM_COMMAND, kAutoReplyTextCommand);
    EXPECT_EQ(settings.StrReply, std::string(kMaxAutoReplyBytes, 'x'));

    WhenDialogShows<CAutoReplyDlg>([](CAutoReplyDlg& dialog) {
        SetEditText(dialog.m_replyEdit, "稍后回复");
        dialog.reject();
    });
    window->SendMessage(WM_COMMAND, kAutoReplyTextCommand);
    EXPECT_EQ(settings.StrReply, std::string(kMaxAutoReplyBytes, 'x'));
}

// Alpha runs from 0 to 255, so 153 gives 0.6 and 51 gives 0.2. After each call the windows of that
// kind are checked, and some of another kind to see that they kept their value.
TEST_F(SmallDialogsTest, OpacityOfEachKindReachesOnlyItsWindows)
{
    RecordingChat* chat = ChatWith(OnlineBuddy("li", "AABBCCDDEE01"));
    // The windows are opened first so that ApplyOpacity finds them; the send-to-address dialog is
    // there to show that kOther passes it by.
    app.ShowTransferMonitor();
    app.OpenSendToIp(0);
    app.ApplyOpacity(OpacityKind::kChat, 128);
    EXPECT_NEAR(chat->windowOpacity(), 128 / 255.0, 0.01);
    // The chat window also keeps the alpha in its own field, which must agree with what is shown.
    EXPECT_EQ(chat->m_nAlpha, 128);
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);

    app.ApplyOpacity(OpacityKind::kNotice, 153);  // both notice popups: the buddy panel's and the reminders'
    ASSERT_NE(panel->NoticePopup(), nullptr);
    ASSERT_NE(window->Schedule(), nullptr);
    EXPECT_NEAR(panel->NoticePopup()->windowOpacity(), 0.6, 0.01);
    EXPECT_NEAR(window->Schedule()->NoticePopup()->windowOpacity(), 0.6, 0.01);
    EXPECT_NEAR(chat->windowOpacity(), 128 / 255.0, 0.01);

    CMultiChatDlg* multi = app.OpenMultiChat(0, "", 0, "");
    panel->OnSettingsButton();
    app.ApplyOpacity(OpacityKind::kOther, 100);  // the tool windows, but not the send-to-address dialog
    ASSERT_NE(app.TransferMonitorWindow(), nullptr);
    EXPECT_NEAR(app.TransferMonitorWindow()->windowOpacity(), 100 / 255.0, 0.01);
    ASSERT_NE(multi, nullptr);
    EXPECT_NEAR(multi->windowOpacity(), 100 / 255.0, 0.01);
    ASSERT_NE(panel->m_pSettingsDlg, nullptr);
    EXPECT_NEAR(panel->m_pSettingsDlg->windowOpacity(), 100 / 255.0, 0.01);
    EXPECT_DOUBLE_EQ(SendToIp().windowOpacity(), 1.0);

    app.ApplyOpacity(OpacityKind::kMain, 300);  // out of range: opaque
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);
    app.ApplyOpacity(OpacityKind::kMain, 51);
    EXPECT_NEAR(window->windowOpacity(), 0.2, 0.01);
    app.TransferMonitorWindow().reset();
}

TEST_F(SmallDialogsTest, OfflineRecentContactGetsTheAddressLastSeenNeverOneFromItsName)
{
    BuddyRecord* buddy = OnlineBuddy("x)(IP:6.6.6.6)", "AABBCCDDEE03");
    buddy->address = inet_addr("198.18.0.9");
    panel->AddRecentContact(buddy);
    // Comes before the two assignments below, which overwrite entries 0 and 1 of the list.
    SetRecentContacts({"AABBCCDDEE03", "AABBCCDDEE04"});
    settings.LASTPERSON_STR[0] = panel->FormatRecentContactText(buddy);
    settings.LASTPERSON_STR[1] = "y)(IP:6.6.6.6)(host)(IP:6.6.6.6)(y)(AA-BB-CC-DD-EE-04)";
    // Taking the buddy out of the host list makes the contact offline, so choosing it leads to the
    // send-to-address dialog; the prompt on the way is answered with Yes.
    panel->engine.Hosts().Remove(buddy);
    SetPromptScript([](const PromptRecord&) { return IDYES; });

    window->SendMessage(WM_COMMAND, 32776);
    ASSERT_NE(app.SendToIpWindow(), nullptr);
    EXPECT_EQ(SendToIp().GetAddress(), ParseIpAddress("198.18.0.9"));
    window->SendMessage(WM_COMMAND, 32777);  // never seen in this run: the user types the address
    EXPECT_EQ(SendToIp().GetAddress(), 0u);
    // Something is typed first, so that the zero expected after the menu item proves the field was
    // cleared.
    SetEditText(Field(1080), "198.18.0.9");
    window->SendMessage(WM_COMMAND, 32786);  // the menu item opens it empty
    EXPECT_EQ(SendToIp().GetAddress(), 0u);
    SetPromptScript({});
    // Undoes the removal above, so the host list holds the buddy again when the fixture is taken
    // down.
    panel->engine.Hosts().Add(buddy);
}
