// The one-to-one window's line inserter: where the pictures of a shown text's tags come from, the
// font of its plain runs, and which lines reach the chat log.
#include "chat/chat_dlg.h"
#include "chat/chat_links.h"
#include "chat/message_body.h"
#include "chat/picture_objects.h"

#include "common/bitmap_files.h"
#include "common/gif_writer.h"
#include "common/settings.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QTextCursor>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Holds one window with one peer, all in members that the tests reach directly. SetUp points the
// settings at an empty work folder and replaces the application's log writer with one that fills
// logged, so a test puts files in the folder, inserts a text and then reads the view's document or
// logged.
class ChatViewInsertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = FreshTestFolder();
        std::snprintf(settings.SYSWORKDIR_STR, sizeof settings.SYSWORKDIR_STR, "%s", folder.c_str());
        // The three folders a picture is looked for in have to exist before a test saves into
        // them.
        for (const char* sub : {"CustomFace", "RecvFace", "SendFace"})
            std::filesystem::create_directories(folder + "/tovik/" + sub);
        peer = NewPeer("198.18.0.7");
        chat.m_pSettings = &settings;
        // The view and the input box each have their own settings pointer beside the window's, and
        // all three must look at the same work folder.
        chat.m_viewMsg.m_pSettings = chat.m_editInput.m_pSettings = &settings;
        chat.CreateWindowHandle();
        chat.AddPeer(peer);
        ChatLinks links;
        // Only the group and the text are kept, joined as "group|text", because the tests check
        // nothing else of a logged line.
        links.writeChatLog = [this](const HostId&, const std::string&, const std::string& group,
                                    const std::string&, const ChatFont&, const std::string& text) {
            logged.push_back(group + "|" + text);
        };
        RegisterChatLinks(std::move(links));
    }
    // The links go first: their log writer captures this fixture and must not be callable once the
    // test has ended.
    void TearDown() override
    {
        RegisterChatLinks({});
        for (BuddyRecord* buddy : made) ReleaseBuddy(buddy);
    }
    // Each record gets one reference here and is listed in made, and TearDown gives back exactly
    // that reference. A test must therefore not release the peer itself.
    BuddyRecord* NewPeer(const char* address)
    {
        auto* buddy = new BuddyRecord;
        RetainBuddy(buddy);
        std::strcpy(buddy->userName, "li");
        std::strcpy(buddy->displayName, "小李");
        buddy->address = inet_addr(address);
        made.push_back(buddy);
        return buddy;
    }
    // The picture that a placeholder code shows, as a fresh control draws it.
    static QImage PlaceholderImage(const char* code)
    {
        CMsgRichEdit edit;
        edit.InsertTaggedText(code, 0x99);
        return PictureObjectsOf(edit.document()).at(0).image;
    }
    std::vector<PictureObject> Shown() const { return PictureObjectsOf(chat.m_viewMsg.document()); }

    std::string folder;
    CSettings settings;
    BuddyRecord* peer = nullptr;
    std::vector<BuddyRecord*> made;
    CChatDlg chat;
    std::vector<std::string> logged;
};

TEST_F(ChatViewInsertTest, PictureTagsAreFilledByTheSourceOfTheText)
{
    QImage still(30, 20, QImage::Format_RGB32);
    still.fill(Qt::blue);
    ASSERT_TRUE(SaveBitmapToBmpFile(still, folder + "/tovik/RecvFace/00001001.bmp"));
    ASSERT_TRUE(WriteFileAtomically(folder + "/tovik/CustomFace/00001002.gif", EncodeAnimatedGif({still, still}, 10)));
    ASSERT_TRUE(still.save(QString::fromStdString(folder + "/tovik/RecvFace/00001003.jpg"), "JPEG"));
    const QImage receiving = PlaceholderImage("/<RB>");
    const QImage missing = PlaceholderImage("/<NF>");

    struct Case {
        const char* tag;
        int source;
        DWORD status;       // the user's StatusValue
        int shown;          // 0 nothing, 1 the picture, 2 "/<RB>", 3 "/<NF>"
        bool animated;
    };
    const Case cases[] = {
        {"/~#>00001001<B~", 1, 0, 1, false},    // a received still picture found in "RecvFace"
        {"/~#>00001002<G~", 1, 0, 1, true},     // an animated one found in "CustomFace"
        {"/~#>00001009<B~", 1, 0, 2, false},    // not here yet: the placeholder that is replaced later
        {"/~#>00001009<B~", 1, 0x10, 3, false}, // the user takes no pictures: missing at once
        {"/~#>00001001<B~", 3, 0, 1, false},    // history finds the bitmap by searching
        {"/~#>00001003<B~", 3, 0, 3, false},    // a JPEG does not load as a still picture
        {"/~#>00001002<G~", 3, 0, 1, true},
        {"/~#>00001001<B~", 7, 0, 0, false},    // an unknown source drops the tag
    };
    // One window serves all the cases, so the view is cleared each time; otherwise Shown() would
    // also count the pictures of earlier cases.
    for (const Case& c : cases) {
        chat.m_viewMsg.clear();
        settings.StatusValue = c.status;
        const ChatFont font = DefaultChatFont();
        chat.InsertTaggedBody(&font, std::string("  a") + c.tag + "b\n", FALSE, c.source);
        const std::vector<PictureObject> shown = Shown();
        const std::string label = std::string(c.tag) + " source " + std::to_string(c.source);
        // The body starts with two spaces, so "a" at offset 2 shows that the text before the tag
        // is kept, even where the tag itself is dropped.
        EXPECT_EQ(QStringToGbk(chat.m_viewMsg.toPlainText()).find("a"), 2u) << label;
        if (c.shown == 0) {
            EXPECT_TRUE(shown.empty()) << label;
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << label;
        EXPECT_EQ(shown[0].value, PictureTagId(c.tag)) << label;
        EXPECT_EQ(shown[0].animated, c.animated) << label;
        // Pixels are compared for still pictures only; for an animated one the id and the animated
        // flag are enough.
        if (c.shown == 1 && !c.animated) {
            EXPECT_EQ(shown[0].image.pixelColor(5, 5), QColor(Qt::blue)) << label;
        } else if (c.shown > 1) {
            EXPECT_EQ(shown[0].image, c.shown == 2 ? receiving : missing) << label;
        }
    }
}

TEST_F(ChatViewInsertTest, APictureThatArrivesAfterItsMessageTakesThePlaceOfItsPlaceholder)
{
    // Source 1 with no such file in the folder gives the "/<RB>" placeholder, which is the state
    // the replacement below starts from.
    chat.InsertBodyWithTrailer("  看/~#>00002001<B~图\n", FALSE, 1);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].image, PlaceholderImage("/<RB>"));
    QImage arrived(30, 20, QImage::Format_RGB32);
    arrived.fill(Qt::green);
    const std::string path = folder + "/tovik/RecvFace/00002001.bmp";
    ASSERT_TRUE(SaveBitmapToBmpFile(arrived, path));
    // The tag's digits are read as hexadecimal: "00002001" is the id 0x2001, and the placeholder
    // is found by that id.
    chat.ReplacePicturePlaceholderFile(path, 0x2001);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].value, 0x2001u);
    EXPECT_FALSE(Shown()[0].animated);  // a still picture stays one, with its image
    EXPECT_EQ(Shown()[0].image.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_NE(chat.m_viewMsg.toPlainText().indexOf(GbkToQString("看")), -1);
}

TEST_F(ChatViewInsertTest, OnlyAWeightOf700IsBoldAndARunNeverTakesTheAttributesOfTheTextBeforeIt)
{
    struct Run {
        const char* text;
        int weight;
        bool italic;
        bool bold;
    };
    // The bold italic run comes first, so a following plain run that took over the attributes
    // before it would show them. 600 and 800 lie on either side of 700 and must both stay plain.
    const Run runs[] = {{"粗体", 700, true, true}, {"六百", 600, false, false}, {"八百", 800, false, false},
                        {"常规", 400, false, false}};
    for (const Run& run : runs) {
        ChatFont font = DefaultChatFont();
        font.lfWeight = run.weight;
        font.lfItalic = run.italic ? 1 : 0;
        chat.InsertTextInFont(font, std::string(run.text) + "\n", FALSE, 0);
    }
    const QString view = chat.m_viewMsg.toPlainText();
    for (const Run& run : runs) {
        QTextCursor cursor(chat.m_viewMsg.document());
        // charFormat() describes the character before the cursor, so the position is one past the
        // run's first character. Without the + 1 it would read the end of the previous run.
        cursor.setPosition(static_cast<int>(view.indexOf(GbkToQString(run.text))) + 1);
        EXPECT_EQ(cursor.charFormat().fontWeight() == QFont::Bold, run.bold) << run.text;
        EXPECT_EQ(cursor.charFormat().fontItalic(), run.italic) << run.text;
    }
}

TEST_F(ChatViewInsertTest, ALoggedLineGoesUnderThePeersGroupOnlyWhenTheWindowHasOnePeer)
{
    const ChatFont font = DefaultChatFont();
    struct Case {
        const char* localGroup;
        const char* announcedGroup;
        const char* logged;
    };
    // The group the peer announces counts only while the local group is "我的好友", and an empty
    // announced one leaves that name standing. Any other local group wins, with its trailing
    // spaces cut: "同事  " is logged as "同事".
    for (const Case c : {Case{"我的好友", "研发部", "研发部"}, Case{"我的好友", "", "我的好友"},
                         Case{"同事  ", "研发部", "同事"}}) {
        std::strcpy(peer->localGroup, c.localGroup);
        std::strcpy(peer->peerGroup, c.announcedGroup);
        logged.clear();
        chat.InsertTextInFont(font, "line\n", TRUE, 0);
        EXPECT_EQ(logged, std::vector<std::string>{std::string(c.logged) + "|line\n"}) << c.localGroup;
    }
    logged.clear();
    chat.InsertTextInFont(font, "not logged\n", FALSE, 0);
    // The second peer changes the outcome for the same TRUE flag: the line is still shown but no
    // longer logged.
    chat.AddPeer(NewPeer("198.18.0.8"));
    chat.InsertTextInFont(font, "two peers\n", TRUE, 0);
    EXPECT_TRUE(logged.empty());
    EXPECT_NE(chat.m_viewMsg.toPlainText().indexOf("two peers"), -1);
}

}  // namespace
