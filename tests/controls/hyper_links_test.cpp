// The hyperlink labels: attaching, sizing, hover, opening and the chat-link bookkeeping.
#include "common/settings.h"
#include "controls/chat_hyper_link.h"
#include "controls/hyper_link.h"
#include "fake_app_links.h"
#include "platform/message_box.h"
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QTest>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// Records every program start and lets it succeed or fail.
class StartRecorder {
public:
    // The installed callback captures this, so the recorder has to stay where it is while it is
    // installed. A nonzero error makes the starts report failure, but they are recorded all the
    // same.
    explicit StartRecorder(int error = 0)
    {
        SetProgramStarter([this, error](const std::string& program, const std::vector<std::string>& arguments) {
            started.push_back(program + " " + (arguments.empty() ? "" : arguments[0]));
            return ProgramStartResult{error, error != 0 ? "failed" : ""};
        });
    }
    // Replaces the callback with an empty one, since it points into this object and must not be
    // called once the recorder is gone.
    ~StartRecorder() { SetProgramStarter({}); }
    std::vector<std::string> started;
};

// Sends the event straight to the label, so its handler has finished when this returns and the
// real pointer plays no part.
void Hover(LinkLabel& link, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&link, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&link, &leave);
    }
}

// Whichever of the two was set before PreSubclassWindow fills in the other one, so both orders are
// tried on separate links.
TEST(HyperLinkTest, TextAndAddressStandInForEachOther)
{
    CHyperLink fromText;
    fromText.setText(QStringLiteral("https://example.org/"));
    fromText.PreSubclassWindow();
    EXPECT_EQ(fromText.GetURL(), "https://example.org/");
    EXPECT_TRUE(fromText.font().underline());

    CHyperLink fromAddress;
    fromAddress.SetURL("http://example.net/");
    fromAddress.PreSubclassWindow();
    EXPECT_EQ(fromAddress.text(), QStringLiteral("http://example.net/"));
    EXPECT_EQ(fromAddress.toolTip(), QStringLiteral("http://example.net/"));
}

TEST(HyperLinkTest, SizeToTextKeepsTheAnchoredEdge)
{
    QWidget parent;
    CHyperLink right(&parent), left(&parent);
    for (CHyperLink* link : {&right, &left}) {
        link->setGeometry(10, 10, 300, 40);
        link->setText(QStringLiteral("link"));
    }
    // The style goes in before PreSubclassWindow, because the edge that stays put is checked right
    // after that call.
    right.m_dwStyle = SS_RIGHT;
    right.PreSubclassWindow();
    left.PreSubclassWindow();
    // QRect counts the right edge inclusively: left 10 plus width 300 minus 1 is 309, the edge the
    // label had before it shrank.
    EXPECT_EQ(right.geometry().right(), 309);
    EXPECT_LT(right.width(), 300);
    EXPECT_EQ(left.geometry().left(), 10);
    EXPECT_EQ(left.width(), right.width());
    EXPECT_EQ(left.geometry().top(), 10);
    EXPECT_LT(left.height(), 40);
}

TEST(HyperLinkTest, HoverLightsTheLinkUntilThePointerLeaves)
{
    CHyperLink link;
    link.SetURL("http://example.org/");
    // COLORREF keeps blue in the high byte, so 0xEE0000 is a blue of 238 and the hover colour
    // below is a darker blue of 122.
    EXPECT_EQ(link.TextColor(), 0xEE0000u);
    Hover(link, true);
    EXPECT_TRUE(link.IsHovering());
    EXPECT_EQ(link.TextColor(), 0x7A0000u);
    Hover(link, false);
    EXPECT_FALSE(link.IsHovering());
}

TEST(HyperLinkTest, OpenedLinkIsVisitedAndAFailureIsExplained)
{
    std::vector<PromptRecord> boxes;
    // Stands in for the user: each prompt is stored and answered with OK, so no real box blocks
    // the test.
    SetPromptScript([&](const PromptRecord& box) {
        boxes.push_back(box);
        return IDOK;
    });
    CHyperLink link;
    link.resize(100, 20);
    link.SetURL("https://example.org/");
    link.PreSubclassWindow();
    {
        // The inner scope ends the recorder before the link's state is checked; the state has to
        // outlast the start itself.
        StartRecorder starts;
        QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(starts.started, std::vector<std::string>{"xdg-open https://example.org/"});
    }
    EXPECT_TRUE(link.IsVisited());
    EXPECT_EQ(link.TextColor(), 0xFF0000u);
    EXPECT_TRUE(boxes.empty());

    CHyperLink unsafe;
    unsafe.resize(100, 20);
    // A file address is turned down before the program starter is reached: nothing is recorded,
    // the link stays unvisited and one prompt explains it.
    unsafe.SetURL("file:///etc/passwd");
    unsafe.PreSubclassWindow();
    {
        StartRecorder starts;
        QTest::mouseClick(&unsafe, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(starts.started.empty());
    }
    EXPECT_FALSE(unsafe.IsVisited());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unable to open hyperlink:\n\nThere is no application associated\nwith the given "
                             "filename extension.");
    // The script refers to the local boxes vector, so it is taken out before that vector is
    // destroyed.
    SetPromptScript({});
}

TEST(HyperLinkTest, ErrorTextsFollowTheResult)
{
    // The space at the end belongs to the expected text. Code 99 has no wording of its own, so the
    // number itself is put into the fallback sentence.
    EXPECT_EQ(HyperLinkErrorText(26), "A sharing violation occurred. ");
    EXPECT_EQ(HyperLinkErrorText(2), "The specified file was not found.");
    EXPECT_EQ(HyperLinkErrorText(99), "Unknown Error (99) occurred.");
}

// The program around a chat link: its link list and the user-information cards it opened.
struct LinkHost : ChatLinkHost {
    // Handed out by reference, so an entry the link removes disappears from the very list the
    // tests compare.
    ChatLinkList& ChatLinks() override { return links; }
    void ShowUserInfoByKey(const std::string& key) override { shownKeys.push_back(key); }
    ChatLinkList links;
    std::vector<std::string> shownKeys;
};

class ChatHyperLinkTest : public ::testing::Test {
protected:
    // The link keeps a connection to host, which is declared before it and is therefore built
    // earlier and destroyed later. Swapping the two members would break that.
    ChatHyperLinkTest() : link(&host)
    {
        app.m_pSettings = &settings;
        // Three parallel lists, where index i describes one link in each. The address of the link
        // under test stands at 0 and 2, and its number 7 is not in the list, so a removal can only
        // have matched the address.
        host.links = {{"http://a.example/", "http://b.example/", "http://a.example/"}, {"A", "B", "A2"}, {1, 2, 3}};
        link.resize(100, 20);
        link.m_nLinkNo = 7;
        link.m_strTitle = "Title";
        link.SetURL("http://a.example/");
    }
    // The point lies inside the 100 x 20 size given in the constructor; a click outside the label
    // would prove nothing.
    void Click() { QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(5, 5)); }

    FakeAppLinks app;
    CSettings settings;
    LinkHost host;
    CChatHyperLink link;
};

// Each click takes out one matching entry: the first leaves b and the second a, the next leaves b
// alone. The history grows from "3|" to "3|7|" on the first click and stays so on the second, as 7
// is already there.
TEST_F(ChatHyperLinkTest, OpeningRemovesTheFirstEntryAndRecordsTheNumberOnce)
{
    EXPECT_EQ(link.toolTip(), QStringLiteral("Title\r\nhttp://a.example/"));
    settings.UrlLinkHistroy = "3|";
    StartRecorder starts(ENOENT);  // a failing open says nothing and still counts
    Click();
    Click();
    EXPECT_EQ(starts.started.size(), 2u);
    EXPECT_EQ(host.links.addresses, (std::vector<std::string>{"http://b.example/"}));
    EXPECT_EQ(host.links.texts, (std::vector<std::string>{"B"}));
    EXPECT_EQ(host.links.numbers, (std::vector<DWORD>{2}));
    EXPECT_EQ(settings.UrlLinkHistroy, "3|7|");
}

// The user key takes precedence over the address: no program starts, and neither the link list nor
// the history is touched.
TEST_F(ChatHyperLinkTest, ALinkWithAUserKeyOpensTheUsersCard)
{
    link.m_strUserKey = "00AABBCCDDEE";
    StartRecorder starts;
    Click();
    EXPECT_TRUE(starts.started.empty());
    EXPECT_EQ(host.shownKeys, std::vector<std::string>{"00AABBCCDDEE"});
    EXPECT_EQ(host.links.addresses.size(), 3u);
    EXPECT_EQ(settings.UrlLinkHistroy, "");
}

TEST_F(ChatHyperLinkTest, ColoursFollowTheChatFont)
{
    settings.ChatFontColor = 0x123456;
    // Nothing tells the label that the settings changed. The grab makes it paint, and the colour
    // is read after that paint.
    link.grab();
    EXPECT_EQ(link.TextColor(), 0x123456u);
    // With no settings to read, the next paint falls back to the default colour instead of keeping
    // the last one.
    app.m_pSettings = nullptr;
    link.grab();
    EXPECT_EQ(link.TextColor(), CChatHyperLink::kDefaultLinkColor);
}

}  // namespace
