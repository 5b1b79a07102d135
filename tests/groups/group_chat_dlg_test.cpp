// The group chat window over the buddy panel's engine: its member list coming and going, a text sent
// to the multicast group and to the members on other subnets, received messages shown, filtered and
// noticed, and closing while the window waits in the unread queue or not.
#include "groups/group_chat_dlg.h"

#include "chat/chat_dlg_ids.h"
#include "chat/chat_links.h"
#include "chat/chat_log_access.h"
#include "chat/chat_log_writer.h"
#include "chat/panel_engine_fixture.h"
#include "chat/send_options_menu.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/color_math.h"
#include "controls/dialog_fields.h"
#include "controls/skinned_caption.h"
#include "controls/splitter_bar.h"
#include "desktop/file_dialog.h"
#include "groups/group_admin_actions.h"
#include "groups/group_admin_dialogs.h"
#include "groups/group_chat_links.h"
#include "groups/group_chat_texts.h"
#include "groups/group_store.h"
#include "groups/group_wire.h"
#include "mainwnd/modal_answer.h"
#include "media/doodle_board.h"
#include "platform/clock.h"
#include "platform/text_encoding.h"
#include "support/pump_events.h"
#include "support/shown_tooltip.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <cstring>
#include <map>

namespace {

constexpr DWORD kEntryAnswer = 0x03;
constexpr DWORD kGroupId = 0x1a2b3c4d;

struct LoggedLine {
    HostId peer;
    std::string displayName;
    std::string heading;
    std::string text;
    ChatFont textFont;
};

class GroupChatDlgTest : public PanelEngineTest {
protected:
    void SetUp() override
    {
        PanelEngineTest::SetUp();
        ForgetLastGroupMessage();
        li = AddPeer("li", "198.18.0.7", "小李", "AABBCCDDEE07", 4);
        wang = AddPeer("wang", "198.18.0.8", "小王", "AABBCCDDEE08", 4);
        zhao = AddPeer("zhao", "198.18.0.9", "老赵", "AABBCCDDEE09", 0);
        // Wang sits on another subnet: the multicast group does not reach him.
        settings.broadcastAddresses[inet_addr("198.18.0.8")] = "198.18.0.8";

        ChatLinks chatLinks;
        chatLinks.showNotice = [this](const NoticeRequest& notice) { notices.push_back(notice); };
        chatLinks.writeChatLog = [this](const HostId& peer, const std::string& name, const std::string&,
                                        const std::string&, const ChatFont& font, const std::string& text) {
            logged.push_back({peer, name, "", text, font});
        };
        chatLinks.writeChatLogPair = [this](const HostId& peer, const std::string& name, const std::string&,
                                            const std::string&, const ChatFont&, const std::string& heading,
                                            const ChatFont& textFont, const std::string& text) {
            logged.push_back({peer, name, heading, text, textFont});
        };
        chatLinks.webAccessPage = [this] { return webPage; };
        RegisterChatLinks(std::move(chatLinks));
        GroupChatLinks groupLinks;
        groupLinks.holdsGroup = [this](DWORD id) { return id == kGroupId && held ? TRUE : FALSE; };
        groupLinks.isPending = [this](const CGroupChatDlg*) { return pending ? TRUE : FALSE; };
        groupLinks.releaseWindow = [this](CGroupChatDlg* window) {
            ++released;
            window->deleteLater();
        };
        groupLinks.announceGroups = [this] { ++announced; };
        groupLinks.adminActions = []() -> std::unique_ptr<GroupAdminActions> { return nullptr; };
        RegisterGroupChatLinks(std::move(groupLinks));

        window = new CGroupChatDlg();
        window->m_pSettings = &settings;
        window->CreateWindowHandle();
        window->m_group.id = kGroupId;
        std::strcpy(window->m_group.name, "研发群");
        std::strcpy(window->m_group.notice, "周五下午开会");
        window->m_group.memberCount = 4;
        window->Attach(engine->ChatContext());
        window->show();
        manager->sent.clear();
    }
    int announced = 0;
    std::string webPage;

    void TearDown() override
    {
        delete window.data();
        RegisterGroupChatLinks({});
        RegisterChatLinks({});
        PanelEngineTest::TearDown();
    }

    BuddyRecord* AddPeer(const char* user, const char* dotted, const char* nickname, const char* mac, int level)
    {
        const MsgPacket entry = PacketFrom(user, "PC", dotted, kEntryAnswer, nickname, "", mac, level);
        engine->OnAnsEntry(&entry);
        return engine->Hosts().FindByAddress(&entry);
    }
    std::string ViewText() const { return QStringToGbk(window->m_viewMsg.toPlainText()); }
    std::vector<std::string> MemberRows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < window->m_treeMembers.topLevelItemCount(); ++i)
            rows.push_back(QStringToGbk(window->m_treeMembers.topLevelItem(i)->text(0)));
        return rows;
    }
    // What a group message from a member looks like to the window: its body the text alone.
    BOOL Receive(const char* user, const char* dotted, const char* mac, const std::string& text, BOOL quiet = FALSE,
                 DWORD command = 0x400023, int level = 4)
    {
        const MsgPacket packet = PacketFrom(user, "PC", dotted, command, text.c_str(), nullptr, mac, level);
        window->SetRecvPacket(&packet);
        return window->ShowRecvMessage(&packet, quiet);
    }
    // The sent group texts, deciphered with the sender's member key: address (host order) and text. A raw
    // body is parsed with a NUL after it, which its length counts.
    std::vector<std::pair<DWORD, std::string>> SentTexts()
    {
        std::vector<std::pair<DWORD, std::string>> texts;
        for (const auto& [datagram, packet] : TakeSent()) {
            EXPECT_EQ(packet.command, kGroupTextCommand);
            BYTE plain[kGroupTextRoom] = {};
            const int length = manager->DecryptGroupText(reinterpret_cast<const BYTE*>(packet.data), packet.bodyLength - 1,
                                                         plain, sizeof plain, nullptr, 0);
            EXPECT_GT(length, 0);
            texts.emplace_back(ntohl(datagram.address), reinterpret_cast<const char*>(plain));
        }
        return texts;
    }
    void Type(const char* text) { window->m_editInput.setPlainText(GbkToQString(text)); }

    QPointer<CGroupChatDlg> window;
    BuddyRecord* li = nullptr;
    BuddyRecord* wang = nullptr;
    BuddyRecord* zhao = nullptr;
    std::vector<NoticeRequest> notices;
    std::vector<LoggedLine> logged;
    bool held = true;
    bool pending = false;
    int released = 0;
};

}  // namespace

TEST_F(GroupChatDlgTest, MembersComeGoAndAreRelabelled)
{
    window->AddMember(li);
    window->AddMember(wang);
    EXPECT_EQ(MemberRows(), (std::vector<std::string>{"小李(PC) 198.18.0.7",
                                                      "小王(PC) 198.18.0.8"}));
    // Only the member on another subnet is on the unicast list; added twice, he is listed twice.
    ASSERT_EQ(window->m_groupMembers.size(), 1u);
    std::strcpy(wang->displayName, "王工");
    window->AddMember(wang);
    EXPECT_EQ(MemberRows().size(), 2u);
    EXPECT_EQ(MemberRows()[1], "王工(PC) 198.18.0.8");
    EXPECT_EQ(window->m_groupMembers.size(), 2u);

    std::strcpy(li->displayName, "李工");
    window->UpdateMemberItem(li);
    EXPECT_EQ(MemberRows()[0], "李工(PC) 198.18.0.7");

    window->RemoveMember(wang);
    EXPECT_EQ(window->m_groupMembers.size(), 1u);
    EXPECT_EQ(MemberRows().size(), 1u);
    window->RemoveMember(wang);
    EXPECT_TRUE(window->m_groupMembers.empty());
    window->AddMember(nullptr);
    window->RemoveMember(nullptr);
    EXPECT_EQ(MemberRows().size(), 1u);
}

TEST_F(GroupChatDlgTest, WithItsOwnCaptionTheRoomIsDrawnInsideBandAndBorders)
{
    settings.MainBarFrameColor = RGB(30, 140, 90);
    SetOwnCaptionSwitch(true);
    CGroupChatDlg own;
    own.m_pSettings = &settings;
    own.CreateWindowHandle();
    SetOwnCaptionSwitch(false);
    own.m_group.id = kGroupId;
    own.show();
    own.resize(620, 480);
    ASSERT_NE(SkinnedFrameOf(own), nullptr);
    const QRect client = ClientRectOf(own);
    for (QWidget* control : own.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (control->isVisibleTo(&own) && !control->objectName().isEmpty() && control->objectName()[0].isDigit())
            EXPECT_TRUE(client.contains(control->geometry())) << control->objectName().toStdString();
    const QImage image = own.grab().toImage();
    EXPECT_EQ(image.pixelColor(own.width() - 2, 200), QColor(30, 140, 90));
    EXPECT_EQ(image.pixelColor(client.left() + 1, client.bottom() - 1), ToQColor(settings.ChatBkColor1));

    // The splitter before the member list follows the cursor in client terms.
    const int before = own.m_nMemberWidth;
    const QPoint cursor = own.mapToGlobal(QPoint(client.right() + 1 - before - 20, client.top() + 200));
    const POINT at{cursor.x(), cursor.y()};
    own.SendMessage(WM_SPLITTER_MOVE, reinterpret_cast<WPARAM>(&at), 0);
    EXPECT_EQ(own.m_nMemberWidth, before + 20);
}

TEST_F(GroupChatDlgTest, ATextGoesToTheGroupAndToMembersOnOtherSubnets)
{
    window->AddMember(li);
    window->AddMember(wang);
    Type("大家好");
    window->OnCommand(kChatSend);

    const auto texts = SentTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].first, ntohl(manager->m_groupAddress));
    EXPECT_EQ(texts[1].first, ntohl(inet_addr("198.18.0.8")));
    for (const auto& [address, text] : texts) EXPECT_EQ(text, "QUNMSGMARK#1a2b3c4d#大家好");
    // Echoed under the user's own name (no hardware id), logged under the room, the input emptied.
    EXPECT_NE(ViewText().find("小张 "), std::string::npos);
    EXPECT_EQ(ViewText().find("0011223344AA"), std::string::npos);
    EXPECT_NE(ViewText().find("  大家好"), std::string::npos);
    EXPECT_EQ(QStringToGbk(window->m_editInput.toPlainText()), "");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(FixedFieldText(logged[0].peer.userName), "群");
    EXPECT_EQ(FixedFieldText(logged[0].peer.hostName), std::to_string(kGroupId));
    EXPECT_EQ(logged[0].peer.address, kGroupId);
    EXPECT_EQ(logged[0].text, "  大家好\n");

    // Only the colour changed: the text carries the font trailer.
    window->m_chatFont.color = 0xFF;
    Type("red");
    window->OnCommand(kChatSend);
    const auto coloured = SentTexts();
    ASSERT_FALSE(coloured.empty());
    EXPECT_TRUE(coloured[0].second.starts_with("QUNMSGMARK#1a2b3c4d#red{/font;-14 0 0 0 500 0 0 0 134 0 16 0 32 "))
        << coloured[0].second;
    EXPECT_TRUE(coloured[0].second.ends_with(" 255;}"));

    // An empty input box sends nothing; a quick reply chosen then is only appended to the box.
    window->OnCommand(kChatSend);
    EXPECT_TRUE(SentTexts().empty());
    std::strcpy(settings.ReplyContent[2], "收到");
    EXPECT_TRUE(window->OnCommand(32774));
    EXPECT_EQ(QStringToGbk(window->m_editInput.toPlainText()), "收到");
    EXPECT_TRUE(SentTexts().empty());
}

TEST_F(GroupChatDlgTest, ARoomThatWasLeftRefusesToSend)
{
    held = false;
    Type("还在吗");
    window->OnCommand(kChatSend);
    EXPECT_TRUE(SentTexts().empty());
    EXPECT_NE(ViewText().find("您无法发送信息, 因为您已经离开了该群。"), std::string::npos);
    // The system line enters the chat log too.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].text, "/<V> 您无法发送信息, 因为您已经离开了该群。\n");
}

TEST_F(GroupChatDlgTest, ReceivedMessagesAreShownOnceInTheirSendersFont)
{
    // A repeat is one within the same second: the clock stands still here.
    ClockOverride clock(1000, 1765843200);
    // From a host the list does not know: dropped without a trace.
    EXPECT_FALSE(Receive("ghost", "198.18.0.99", "AABBCCDDEE99", "hi"));
    EXPECT_EQ(ViewText(), "");

    const std::string trailer = "{/font;-16 0 0 0 700 0 0 0 134 0 16 0 32 宋体 255;}";
    EXPECT_TRUE(Receive("li", "198.18.0.7", "AABBCCDDEE07", "你好" + trailer));
    EXPECT_NE(ViewText().find("小李 "), std::string::npos);
    EXPECT_EQ(ViewText().find("AABBCCDDEE07"), std::string::npos);
    EXPECT_NE(ViewText().find("  你好"), std::string::npos);
    EXPECT_EQ(ViewText().find("{/font;"), std::string::npos);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].text, "  你好\n");
    EXPECT_EQ(logged[0].textFont.lfWeight, 700);
    EXPECT_EQ(logged[0].textFont.color, 255u);

    // The same copy again in the same second (multicast, then unicast) is not shown again.
    const std::string before = ViewText();
    EXPECT_TRUE(Receive("li", "198.18.0.7", "AABBCCDDEE07", "你好" + trailer));
    EXPECT_EQ(ViewText(), before);
    // An empty text is skipped but still counts as shown.
    EXPECT_TRUE(Receive("li", "198.18.0.7", "AABBCCDDEE07", ""));
    EXPECT_EQ(ViewText(), before);
    // A plain IPMSG sender's text is never cut at a brace.
    EXPECT_TRUE(Receive("zhao", "198.18.0.9", "AABBCCDDEE09", "a{/font;b", FALSE, 0x400023, 0));
    EXPECT_NE(ViewText().find("  a{/font;b"), std::string::npos);
    EXPECT_TRUE(notices.empty());
    // The same text from another member of the same name in the same second is shown: the header no
    // longer names the key, but the repeat filter still tells them apart.
    std::strcpy(zhao->displayName, "小李");
    EXPECT_TRUE(Receive("li", "198.18.0.7", "AABBCCDDEE07", "同名"));
    EXPECT_TRUE(Receive("zhao", "198.18.0.9", "AABBCCDDEE09", "同名"));
    const std::string shown = ViewText();
    EXPECT_NE(shown.find("  同名"), shown.rfind("  同名"));
}

TEST_F(GroupChatDlgTest, SpamRulesAndTheQuietModeNotify)
{
    SpamRuleRecord rule{};
    std::strcpy(rule.content, "hello");
    rule.matchMode = 0;  // equal to the text without its trailer
    rule.action = 3;     // blocked, noticed and logged
    settings.RUBBISH_STR.push_back(rule);

    EXPECT_FALSE(Receive("li", "198.18.0.7", "AABBCCDDEE07", "hello{/font;-14 0 0 0 500 0 0 0 134 0 16 0 32 宋体 0;}"));
    EXPECT_EQ(ViewText(), "");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "屏蔽信息内容通知");
    EXPECT_EQ(notices[0].link, "#QUNID:1a2b3c4d");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].displayName, "系统日志");
    EXPECT_EQ(logged[0].text, "  hello\n");
    // An exact comparison: a trailing blank passes.
    EXPECT_TRUE(Receive("li", "198.18.0.7", "AABBCCDDEE07", "hello "));

    // A hidden window in the quiet mode puts the content into a notice.
    notices.clear();
    EXPECT_TRUE(Receive("wang", "198.18.0.8", "AABBCCDDEE08", "开会了/~#>c707fbc5<B~/:)", TRUE));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "群消息 - 研发群");
    EXPECT_TRUE(notices[0].text.starts_with("小王 "));
    // The picture and the face read as words, not as their codes.
    EXPECT_TRUE(notices[0].text.ends_with("\r\n开会了[图片][表情]")) << notices[0].text;
    EXPECT_EQ(notices[0].link, "#QUNID:1a2b3c4d");
}

TEST_F(GroupChatDlgTest, RefreshAnnouncesOnceInTenSeconds)
{
    EXPECT_TRUE(window->m_btnModifyData.isEnabled());
    EXPECT_TRUE(window->m_btnManageMembers.isEnabled());
    window->OnCommand(kGroupRefreshMembers);
    window->OnCommand(kGroupRefreshMembers);
    EXPECT_EQ(announced, 1);
    EXPECT_FALSE(window->m_btnRefreshMembers.isEnabled());  // resting
    window->SendMessage(WM_TIMER, kGroupRefreshLockTimer);
    EXPECT_TRUE(window->m_btnRefreshMembers.isEnabled());
    window->OnCommand(kGroupRefreshMembers);
    EXPECT_EQ(announced, 2);

    // A room that was left administers nothing.
    held = false;
    window->RemoveMember(li);
    EXPECT_FALSE(window->m_btnModifyData.isEnabled());
    EXPECT_FALSE(window->m_btnManageMembers.isEnabled());
    window->SendMessage(WM_TIMER, kGroupRefreshLockTimer);
    EXPECT_FALSE(window->m_btnRefreshMembers.isEnabled());
}

TEST_F(GroupChatDlgTest, TheOwnerEditsTheRoomFromItsWindow)
{
    // The room as the rooms' store holds it, with this machine as its owner.
    GroupStore store;
    std::strcpy(window->m_group.owner, (std::string("小张(") + manager->m_macText + ")").c_str());
    store.AppendAccepted(window->m_group, 0, manager->m_macText);
    struct WindowViews : GroupViewsPort {
        GroupWindowView* FindGroupWindow(DWORD) override { return shown; }
        GroupWindowView* shown = nullptr;
    } views;
    views.shown = window;
    GroupChatLinks links = GetGroupChatLinks();
    links.adminActions = [&]() -> std::unique_ptr<GroupAdminActions> {
        return std::make_unique<GroupAdminActions>(GroupEngineContextOf(*engine), store, views);
    };
    RegisterGroupChatLinks(links);

    WhenDialogShows<CGroupPasswordDlg>([](CGroupPasswordDlg& prompt) {
        prompt.m_owner->click();
        prompt.OnOK();  // an empty owner password passes an empty one
    });
    WhenDialogShows<CGroupInfoDlg>([](CGroupInfoDlg& editor) {
        SetTextBoxText(editor.m_noticeEdit, "改到周六");
        editor.OnOK();
    });
    window->m_btnModifyData.click();
    EXPECT_STREQ(store.Find(kGroupId)->notice, "改到周六");
    EXPECT_STREQ(window->m_group.notice, "改到周六");
    EXPECT_EQ(manager->sent.size(), 1u);  // to the room's multicast group; nobody listed yet
}

TEST_F(GroupChatDlgTest, TheWebStripShowsTheLocalPageOnceItIsWritten)
{
    QTemporaryDir folder;
    webPage = QStringToGbk(folder.filePath("tovikwebaccess.html"));
    settings.CloseDialogDeleteRes = 0;  // a kept window tries again while hidden
    window->SendMessage(WM_TIMER, kSideNoticeTimer);
    EXPECT_FALSE(window->m_webStrip.isVisible());  // not written yet: collapsed

    QFile page(folder.filePath("tovikwebaccess.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><a href=\"https://198.18.0.1/\">Tovik</a></body></html>");
    page.close();
    window->hide();
    window->SendMessage(WM_TIMER, kSideNoticeTimer);
    window->show();
    ASSERT_TRUE(window->m_webStrip.isVisible());
    EXPECT_EQ(window->m_webStrip.geometry(), QRect(182, 3, window->width() - 182, 32));
    EXPECT_TRUE(window->m_webStrip.toPlainText().contains("Tovik"));

    // A skin change rewrites the page: the strip shows the new one in place.
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body>Tovik again</body></html>");
    page.close();
    window->m_webStrip.LoadLocalPage();
    EXPECT_TRUE(window->m_webStrip.toPlainText().contains("Tovik again"));
    // A page gone collapses the strip.
    page.remove();
    window->m_webStrip.LoadLocalPage();
    window->resize(window->width() + 20, window->height());
    EXPECT_FALSE(window->m_webStrip.isVisible());
}

TEST_F(GroupChatDlgTest, ClosingHidesAQueuedWindowAndFreesAnother)
{
    pending = true;
    window->OnCommand(kChatClose);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(released, 0);
    window->show();
    pending = false;
    window->close();
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(PumpUntil([this] { return window.isNull(); }));
}

TEST_F(GroupChatDlgTest, TheSendOptionsOfARoomGreyWhatARoomHasNot)
{
    // The states the menu shows as the "↓" button opens it.
    std::map<UINT, std::pair<bool, bool>> shown;
    QTimer::singleShot(0, [&shown] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (const QAction* action : menu->actions())
            if (!action->isSeparator()) shown[action->data().toUInt()] = {action->isEnabled(), action->isChecked()};
        menu->close();
    });
    window->OnCommand(kChatSendOptions);
    const std::map<UINT, std::pair<bool, bool>> expected = {
        {kSendOptionEnterSends, {true, false}},    {kSendOptionCtrlEnterSends, {true, true}},
        {kSendOptionReadReceipt, {false, false}},  {kSendOptionEscapeCloses, {true, false}},
        {kSendOptionCloseAfterSend, {true, false}}, {kSendOptionClearOnClose, {true, false}},
        {kSendOptionReleaseOnClose, {false, false}}, {kSendOptionForwardLast, {false, false}}};
    EXPECT_EQ(shown, expected);

    window->OnCommand(kSendOptionEnterSends);
    EXPECT_EQ(settings.SendMsgEnter, 1);
    EXPECT_TRUE(window->m_btnSend.toolTip().contains(GbkToQString("也可按Enter发送消息")));
    // The tip shows in the chat windows' blue.
    EXPECT_FALSE(RestPointerAt(window->m_btnSend, QPoint(5, 5)).isEmpty());
    EXPECT_TRUE(ShownTipDrawsIn(QColor(0, 0, 255)));
    QToolTip::hideText();
    for (UINT id : {kSendOptionEscapeCloses, kSendOptionCloseAfterSend, kSendOptionClearOnClose})
        EXPECT_TRUE(window->OnCommand(id));
    EXPECT_EQ(settings.EscCloseDlg, 1);
    EXPECT_EQ(settings.SingleChatCloseWnd, 1);
    EXPECT_EQ(settings.CloseClearContent, 1);
    EXPECT_FALSE(window->OnCommand(kSendOptionReadReceipt));
    EXPECT_EQ(settings.SendRecvMsg, 0);
}

namespace {

// Answers the next modal dialog: picks the date range's radio button of the id, then OK.
void AnswerFilterDialog(int rangeButton, bool ok)
{
    QTimer::singleShot(0, [rangeButton, ok] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (auto* range = dialog->findChild<QAbstractButton*>(QString::number(rangeButton))) range->setChecked(true);
        ok ? dialog->accept() : dialog->reject();
    });
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

TEST_F(GroupChatDlgTest, TheChatLogButtonShowsTheRoomsRecordsOfTheChosenDays)
{
    ClockOverride clock(1000, 1772884800);  // 2026-03-07 12:00:00 local
    const std::string path = FreshTestFolder() + "/tovik.tql";
    auto state = std::make_shared<ChatLogWriterState>();
    state->path = path;
    const auto write = [&](const HostId& peer, const char* name, const std::string& text) {
        state->queue.push_back({MakeChatLogHeader(peer, name, name, "", DefaultChatFont()), text});
        WriteChatLogQueue(*state);
    };
    write(GroupLogPeer(kGroupId), "研发群", "room yesterday\n");
    write(*li, "小李", "li alone\n");
    write(GroupLogPeer(kGroupId + 1), "别的群", "another room\n");
    clock.SetLocalUnixSeconds(1772884800 + 86400);
    write(GroupLogPeer(kGroupId), "研发群", "room today\n");
    std::vector<ChatLogEntry> waiting;
    int resumes = 0;
    ChatLogAccess access;
    access.path = [&] { return path; };
    access.pause = [&] {
        // Entries of the room that arrive while the file is read are shown after it.
        waiting.push_back({MakeChatLogHeader(GroupLogPeer(kGroupId), "研发群", "研发群", "", DefaultChatFont()),
                           "room while reading\n"});
        return TRUE;
    };
    access.resume = [&] { ++resumes; };
    access.pending = [&] { return &waiting; };
    RegisterChatLogAccess(std::move(access));

    AnswerFilterDialog(1162, true);  // today
    window->OnCommand(kChatLogButton);
    EXPECT_EQ(ViewText().find("room yesterday"), std::string::npos) << ViewText();
    EXPECT_NE(ViewText().find("日期:2026-03-08"), std::string::npos) << ViewText();
    EXPECT_NE(ViewText().find("room today"), std::string::npos);
    EXPECT_NE(ViewText().find("room while reading"), std::string::npos);

    waiting.clear();
    AnswerFilterDialog(1166, true);  // all time
    window->OnCommand(kChatLogButton);
    EXPECT_NE(ViewText().find("room yesterday"), std::string::npos);
    EXPECT_EQ(ViewText().find("li alone"), std::string::npos);
    EXPECT_EQ(ViewText().find("another room"), std::string::npos);
    EXPECT_EQ(resumes, 2);

    // Cancel leaves the view as it was.
    const std::string before = ViewText();
    AnswerFilterDialog(1162, false);
    window->OnCommand(kChatLogButton);
    EXPECT_EQ(ViewText(), before);
    EXPECT_EQ(resumes, 2);
    RegisterChatLogAccess({});
}

TEST_F(GroupChatDlgTest, AnEmoticonPickedAtTheFaceButtonGoesToTheRoomAsItsCode)
{
    window->AddMember(li);
    auto* button = window->findChild<QAbstractButton*>(QString::number(kChatFaces), Qt::FindDirectChildrenOnly);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    CFacePickerDlg* picker = window->m_pFacePicker.get();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isVisible());
    QTest::keyClick(picker, Qt::Key_Right);
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_FALSE(picker->isVisible());
    window->OnCommand(kChatSend);
    const auto texts = SentTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].second, "QUNMSGMARK#1a2b3c4d#/:)");
}

TEST_F(GroupChatDlgTest, InDoodleModeTheDrawingGoesToTheRoomAsAPicture)
{
    window->resize(600, 500);
    window->AddMember(li);
    const int height = window->m_nInputHeight;
    EXPECT_TRUE(window->m_btnDoodleMode.isEnabled());
    window->OnCommand(kChatDoodleMode);
    EXPECT_EQ(window->m_nInputHeight, height + 42);
    CDoodleBoard& board = window->m_doodle.Board();
    EXPECT_TRUE(board.isVisible());
    EXPECT_FALSE(window->m_editInput.isVisible());

    // Nothing drawn: a notice, nothing sent.
    window->OnCommand(kChatSend);
    EXPECT_NE(ViewText().find("要发送的图片内容为空。"), std::string::npos);
    EXPECT_TRUE(TakeSent().empty());

    // The rectangle tool from the tool strip shows its three option buttons; a drag draws. Text typed
    // before the switch goes with the drawing.
    Type("看图");
    window->m_doodle.SendCommand(kDoodleRectangle, 0);
    window->SendMessage(WM_DOODLE_TOOL, kDoodleRectangle, 0);
    EXPECT_EQ(window->m_doodle.Options().shown, (std::array<bool, 3>{true, true, true}));
    SendMouse(&board, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    SendMouse(&board, QEvent::MouseMove, QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
    SendMouse(&board, QEvent::MouseButtonRelease, QPoint(40, 30), Qt::LeftButton, Qt::NoButton);
    window->OnCommand(kChatSend);
    int texts = 0, chunks = 0;
    for (const auto& [datagram, packet] : TakeSent()) {
        if (packet.command == kGroupTextCommand) ++texts;
        if ((packet.command & 0xFF) == 0xC0) ++chunks;
    }
    EXPECT_EQ(texts, 1);  // the multicast group reaches the member on this subnet
    EXPECT_NE(ViewText().find("  看图"), std::string::npos);
    EXPECT_GE(chunks, 1);
    EXPECT_TRUE(board.GetPictureBitmap(FALSE).isNull()) << "the board is cleared once sent";

    // A picture file chosen in doodle mode floats on the board, not in the hidden input box.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("pic.bmp"));
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(file, "BMP"));
    SetOpenPathsScript([&](bool) { return std::vector<std::string>{file.toStdString()}; });
    window->OnCommand(kChatSendPicture);
    SetOpenPathsScript({});
    EXPECT_EQ(board.GetTool(), kDoodleFloating);
    std::string body;
    std::vector<DWORD> ids;
    window->m_editInput.GetBodyText(body, ids, FALSE);
    EXPECT_TRUE(ids.empty());

    window->OnCommand(kChatDoodleMode);
    EXPECT_EQ(window->m_nInputHeight, height);
    EXPECT_FALSE(board.isVisible());
}
