// The notice page beside the conversation in the one-to-one window: its band, when it loads, how it
// follows the side panel and the page's renewal, and where its links go.
#include "chat/chat_dlg.h"

#include "chat/chat_links.h"
#include "common/settings.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/text_encoding.h"
#include "support/fake_desktop_handler.h"
#include "support/pump_events.h"
#include "support/recorded_program_starts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class ChatNoticePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.ResetToDefaults();
        settings.ChatShowWeb = 1;
        ASSERT_TRUE(folder.isValid());
        ChatLinks links;
        links.webAccessPage = [this] { return written ? QStringToGbk(PagePath()) : std::string(); };
        RegisterChatLinks(std::move(links));
    }
    void TearDown() override
    {
        windows.clear();
        for (BuddyRecord* peer : peers) ReleaseBuddy(peer);
        RegisterChatLinks({});
    }

    QString PagePath() const { return folder.filePath("tovikwebaccess.html"); }
    void WritePage(const char* text)
    {
        QFile page(PagePath());
        ASSERT_TRUE(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
        page.write(text);
        written = true;
    }

    // A peer with that identity text (empty: a plain client).
    BuddyRecord* Peer(const char* user, const char* identity)
    {
        auto* peer = new BuddyRecord;
        RetainBuddy(peer);
        std::strcpy(peer->userName, user);
        std::strcpy(peer->hostName, "PC");
        std::strcpy(peer->identity, identity);
        peer->address = inet_addr("198.18.0.2");
        peer->port = htons(2425);
        peers.push_back(peer);
        return peer;
    }
    // A shown window with the peer (none: a window without a recipient).
    CChatDlg& Open(BuddyRecord* peer)
    {
        auto& chat = *windows.emplace_back(std::make_unique<CChatDlg>());
        chat.m_pSettings = &settings;
        chat.CreateWindowHandle();
        if (peer != nullptr) chat.AddPeer(peer);
        chat.show();
        return chat;
    }
    static void Tick(CChatDlg& chat) { chat.SendMessage(WM_TIMER, kSideNoticeTimer); }
    static QRect Band(const CChatDlg& chat) { return QRect(334, 3, chat.width() + 61 - 334, 32); }
    static QString Shown(const CChatDlg& chat) { return chat.m_sideWebPage.toPlainText(); }

    CSettings settings;
    QTemporaryDir folder;
    bool written = false;
    std::vector<BuddyRecord*> peers;
    std::vector<std::unique_ptr<CChatDlg>> windows;
};

TEST_F(ChatNoticePageTest, AKeptWindowShowsThePageInItsBandOnceWrittenAndWithTheSidePanel)
{
    settings.CloseDialogDeleteRes = 0;
    CChatDlg& chat = Open(Peer("kept", "AABBCC0000A1"));
    const QWidget* control = chat.findChild<QWidget*>(QString::number(kChatSideWebPage));
    ASSERT_EQ(control, &chat.m_sideWebPage);
    // The first tick comes 20 ms after the window is made: no page is written yet, so none shows.
    PumpFor(std::chrono::milliseconds(60));
    EXPECT_FALSE(chat.m_sideWebPage.isVisible());
    EXPECT_FALSE(chat.m_sideWebPage.HasNavigated());

    // Later ticks try again only while the window is hidden.
    WritePage("<html><body>Tovik notice</body></html>");
    Tick(chat);
    EXPECT_FALSE(chat.m_sideWebPage.isVisible());
    chat.hide();
    Tick(chat);
    chat.show();
    ASSERT_TRUE(chat.m_sideWebPage.isVisible());
    EXPECT_EQ(chat.m_sideWebPage.geometry(), Band(chat));
    EXPECT_TRUE(Shown(chat).contains("Tovik notice"));

    // It follows the window's width and goes with the side panel.
    chat.resize(chat.width() + 40, chat.height());
    EXPECT_EQ(chat.m_sideWebPage.geometry(), Band(chat));
    chat.OnToggleSidePanel();
    EXPECT_FALSE(chat.m_sideWebPage.isVisible());
    chat.OnToggleSidePanel();
    ASSERT_TRUE(chat.m_sideWebPage.isVisible());
    EXPECT_EQ(chat.m_sideWebPage.geometry(), Band(chat));
}

TEST_F(ChatNoticePageTest, ARenewedPageIsLoadedAgainWhereTheSettingsShowWebContent)
{
    settings.CloseDialogDeleteRes = 0;
    // A fetched notice is written in the Chinese code page and names no charset.
    WritePage("first notice \xb9\xab\xb8\xe6");
    CChatDlg& chat = Open(Peer("renew", "AABBCC0000B1"));
    Tick(chat);
    ASSERT_TRUE(Shown(chat).contains(GbkToQString("first notice 公告")));

    WritePage("<html><body>second notice</body></html>");
    chat.m_sideWebPage.Renew(&settings);
    EXPECT_TRUE(Shown(chat).contains("second notice"));
    // Switched off in the settings: the page is left as it was.
    settings.ChatShowWeb = 0;
    WritePage("<html><body>third notice</body></html>");
    chat.m_sideWebPage.Renew(&settings);
    EXPECT_TRUE(Shown(chat).contains("second notice"));
    // A page gone collapses the band, and it stays so across layouts.
    settings.ChatShowWeb = 1;
    ASSERT_TRUE(QFile::remove(PagePath()));
    chat.m_sideWebPage.Renew(&settings);
    chat.resize(chat.width() + 20, chat.height());
    EXPECT_FALSE(chat.m_sideWebPage.isVisible());
}

TEST_F(ChatNoticePageTest, AWindowFreedOnClosingLoadsThePageOncePerPeerInARun)
{
    settings.CloseDialogDeleteRes = 1;
    WritePage("<html><body>once per peer</body></html>");
    BuddyRecord* li = Peer("li", "AABBCC0000C1");
    BuddyRecord* plainA = Peer("plainA", "");
    BuddyRecord* plainB = Peer("plainB", "");
    const struct {
        BuddyRecord* peer;
        bool shows;
    } windowsInTurn[] = {
        {li, true},
        {li, false},      // the same peer's next window in this run
        {plainA, true},   // plain clients without identity are told apart by their names
        {plainB, true},
        {nullptr, false}, // no recipient: nothing to load it for
    };
    for (const auto& turn : windowsInTurn) {
        SCOPED_TRACE(turn.peer != nullptr ? turn.peer->userName : "no peer");
        CChatDlg& chat = Open(turn.peer);
        Tick(chat);
        EXPECT_EQ(chat.m_sideWebPage.isVisible(), turn.shows);
        EXPECT_FALSE(chat.KillTimer(kSideNoticeTimer));  // one tick is all such a window gets
    }
}

TEST_F(ChatNoticePageTest, WithoutWebContentNoTimerRunsAndLinksLeaveForTheBrowser)
{
    settings.ChatShowWeb = 0;
    CChatDlg& quiet = Open(Peer("quiet", "AABBCC0000D1"));
    EXPECT_FALSE(quiet.KillTimer(kSideNoticeTimer));

    RecordedProgramStarts started;
    settings.ChatShowWeb = 1;
    WritePage("<html><body><a href=\"http://198.18.0.1/news\">news</a></body></html>");
    CChatDlg& chat = Open(Peer("links", "AABBCC0000D2"));
    Tick(chat);
    ASSERT_TRUE(chat.m_sideWebPage.isVisible());
    emit chat.m_sideWebPage.anchorClicked(QUrl("http://198.18.0.1/news"));
    EXPECT_EQ(started.calls, (std::vector<std::vector<std::string>>{{"xdg-open", "http://198.18.0.1/news"}}));
    EXPECT_TRUE(Shown(chat).contains("news"));  // the window keeps its page
}

// The page's feedback link (or any of its links) that the desktop opens nothing for is told over the
// window rather than lost in silence.
TEST_F(ChatNoticePageTest, ALinkTheDesktopOpensNothingForIsTold)
{
    WritePage("<html><body><a href=\"http://198.18.0.1/feedback\">feedback</a></body></html>");
    CChatDlg& chat = Open(Peer("told", "AABBCC0000D3"));
    Tick(chat);
    ASSERT_TRUE(chat.m_sideWebPage.isVisible());
    std::vector<std::string> told;
    SetPromptScript([&](const PromptRecord& box) {
        told.push_back(box.text);
        return IDOK;
    });
    {
        FakeDesktopHandler noBrowser(3);
        emit chat.m_sideWebPage.anchorClicked(QUrl("http://198.18.0.1/feedback"));
        EXPECT_TRUE(PumpUntil([&] { return !told.empty(); }));
    }
    SetPromptScript({});
    EXPECT_EQ(told, std::vector<std::string>{"无法打开“http://198.18.0.1/feedback”：" + DesktopHandlerFailure(3) + "。"});
}

}  // namespace
