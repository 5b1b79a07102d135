// The about box: its help text, the rolling of the credit lines, and the panel and background the
// dialog gives them.
#include "mainwnd/credits_roll.h"
#include "mainwnd/credits_static.h"
#include "mainwnd/help_dlg.h"
#include "mainwnd/help_text.h"

#include "controls/color_math.h"
#include "controls/hyper_link.h"
#include "common/settings.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/text_encoding.h"
#include "support/fake_desktop_handler.h"
#include "support/pump_events.h"

#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A roll whose pictures are all `height` pixels high.
std::function<int(const std::string&)> PicturesOf(int height)
{
    // The picture name is ignored. A height of 0 stands for a picture that cannot be had.
    return [height](const std::string&) { return height; };
}

// Ticks until the next line starts; the number of ticks it took.
int TicksToNextLine(CreditsRoll& roll, const std::function<int(const std::string&)>& pictures)
{
    // Tick returns true on the tick that starts a line. The limit of 999 ticks turns a roll that
    // never advances into a result of -1 instead of an endless loop.
    for (int ticks = 1; ticks < 1000; ++ticks)
        if (roll.Tick(pictures)) return ticks;
    return -1;
}

}  // namespace

TEST(CreditsRollTest, LinesAreThePiecesBetweenSeparatorsAndTheirLastCharacterGivesTheirKind)
{
    CreditsRoll roll;
    // A leading separator and two adjacent ones each give an empty line, which keeps its place in
    // the roll. Text without a separator is a single line.
    roll.SetCredits("|big\t||pic^", '|');
    EXPECT_EQ(roll.Lines(), (std::vector<std::string>{"", "big\t", "", "pic^"}));
    roll.SetCredits("one line", '|');
    EXPECT_EQ(roll.Lines(), std::vector<std::string>{"one line"});

    // The last character chooses the kind and is cut off the text. An empty line has no last
    // character and must come out as normal, with the height of a text line. For a picture, 16 is
    // only the height of its kind; the roll asks for the real one.
    const struct {
        const char* line;
        CreditLineKind kind;
        const char* text;
        int height;
    } cases[] = {
        {"title\t", CreditLineKind::kBigHeading, "title", 20},
        {"middle\n", CreditLineKind::kMiddleHeading, "middle", 18},
        {"small\r", CreditLineKind::kSmallHeading, "small", 17},
        {"IDB_BITMAP_LOGO^", CreditLineKind::kPicture, "IDB_BITMAP_LOGO", 16},
        {"plain", CreditLineKind::kNormal, "plain", 16},
        {"", CreditLineKind::kNormal, "", 16},
    };
    for (const auto& c : cases) {
        const CreditLine line = ClassifyCreditLine(c.line);
        EXPECT_EQ(line.kind, c.kind) << c.text;
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(CreditLineHeight(line.kind), c.height) << c.text;
    }
}

TEST(CreditsRollTest, EachLineTakesItsHeightInTicksAndTheFirstFollowsTheLastAtOnce)
{
    CreditsRoll roll;
    roll.SetCredits("a|b\r|c", '|');
    // The pair 2 and 0 gives 10 ms, while with 0 as the first value the second one is used as the
    // interval unchanged.
    roll.SetSpeed(2, 0);
    EXPECT_EQ(roll.IntervalMs(), 10);
    roll.SetSpeed(0, 25);
    EXPECT_EQ(roll.IntervalMs(), 25);

    // Even the first line waits 16 ticks before it starts. From then on each result is the height
    // of the line that was current during the count, so "b" accounts for the 17 below.
    EXPECT_EQ(TicksToNextLine(roll, PicturesOf(0)), 16);
    EXPECT_EQ(roll.Current().text, "a");
    EXPECT_EQ(roll.Scrolled(), 0);
    EXPECT_EQ(TicksToNextLine(roll, PicturesOf(0)), 16);
    EXPECT_EQ(roll.Current().text, "b");
    EXPECT_TRUE(roll.FirstPass());
    EXPECT_EQ(TicksToNextLine(roll, PicturesOf(0)), 17);  // a small heading is 17 high
    EXPECT_EQ(roll.Current().text, "c");
    // The first pass ends when the last line starts, not when it has rolled out. "a" then follows
    // after the 16 ticks of "c", with no extra gap.
    EXPECT_FALSE(roll.FirstPass());  // the last line has started
    EXPECT_EQ(TicksToNextLine(roll, PicturesOf(0)), 16);
    EXPECT_EQ(roll.Current().text, "a");
}

TEST(CreditsRollTest, APictureHoldsTheLinesUntilItHasScrolledInWhole)
{
    CreditsRoll roll;
    roll.SetCredits("pic^|after", '|');
    // Uses up the 16 ticks before the picture becomes the current line, so the next count measures
    // the picture alone.
    TicksToNextLine(roll, PicturesOf(40));
    EXPECT_EQ(roll.Current().kind, CreditLineKind::kPicture);
    EXPECT_EQ(TicksToNextLine(roll, PicturesOf(40)), 40);
    EXPECT_EQ(roll.Current().text, "after");

    // A picture that cannot be had passes as an empty line.
    roll.SetCredits("pic^|after", '|');
    // Height 0 falls back to the 16 ticks of an empty line, so a missing picture neither stalls
    // the roll nor lets the next line follow at once.
    TicksToNextLine(roll, PicturesOf(0));
    EXPECT_EQ(TicksToNextLine(roll, PicturesOf(0)), 16);
}

TEST(HelpTextTest, TheHelpNamesTheProgramAndAnswersEveryQuestionOnLinesOfItsOwn)
{
    const std::string text = HelpDialogText();
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // opening words.
    EXPECT_EQ(text.rfind("  Tovik(TK)是一款局域网聊天传送文件的绿色软件，", 0), 0u);
    for (const char* heading : {"一、如何跟对方聊天？", "二十六、接收文件时显示 准备接收...后，就没动静了，怎么办？",
                                "二十九、跨网段有时无法收到别人的信息？", "三十、"})
        EXPECT_NE(text.find(std::string("\r\n") + heading), std::string::npos) << heading;
    // The first line feed must directly follow a carriage return. With no such pair in the text,
    // npos + 1 wraps to 0 and the comparison fails.
    EXPECT_EQ(text.find('\n', 0), text.find("\r\n", 0) + 1);

    CreditsRoll credits;
    credits.SetCredits(CreditsText(nullptr), '|');
    // Stops the test before the fixed indexes and end() - 4 below could reach outside the list.
    ASSERT_GT(credits.Lines().size(), 6u);
    EXPECT_EQ(credits.Lines()[0], "");
    EXPECT_EQ(credits.Lines()[1], "托维克(Tovik) Ver 2.4\t");
    // Four empty lines close the credits, which keeps the panel free of new text for 4 x 16 = 64
    // ticks before the first line returns.
    EXPECT_EQ(std::vector<std::string>(credits.Lines().end() - 4, credits.Lines().end()),
              std::vector<std::string>(4, ""));
}

TEST(HelpDlgTest, TheBoxShowsTheHelpAndScrollsTheCreditsOverAlternatingBackgrounds)
{
    CHelpDlg dialog;
    // The narrow literals here are GBK bytes, so they are converted before being compared with a
    // QString.
    EXPECT_EQ(dialog.windowTitle(), GbkToQString("帮助---托维克(Tovik)"));
    EXPECT_TRUE(dialog.m_helpEdit->isReadOnly());
    EXPECT_TRUE(dialog.m_helpEdit->toPlainText().contains(GbkToQString("十二、如何远程协助？")));

    CCreditsStatic& credits = *dialog.m_credits;
    // Constructing the dialog is enough to start the roll; it is not shown in this test.
    EXPECT_TRUE(credits.IsScrolling());
    EXPECT_EQ(credits.TimerInterval(), 10);
    EXPECT_EQ(dialog.m_backgroundTimer.interval(), 5000);

    // The two backgrounds differ, and the switches alternate between them.
    const auto backgroundPixel = [&credits] {
        // Renders the panel off screen and samples a point near its corner.
        QImage image(credits.size(), QImage::Format_RGB32);
        credits.render(&image);
        return image.pixelColor(2, 2);
    };
    const QColor first = backgroundPixel();
    // Called directly instead of waiting 5000 ms for the timer. Two switches must lead back to the
    // first background.
    dialog.OnTimer();
    const QColor second = backgroundPixel();
    dialog.OnTimer();
    EXPECT_NE(first, second);
    EXPECT_EQ(backgroundPixel(), first);

    // Without a background picture the panel shows its background colour.
    EXPECT_FALSE(credits.SetBackgroundBitmap(1));
    // The failed call above has also dropped the previous picture, otherwise this colour would
    // stay hidden. Index 0 is the background colour.
    credits.SetColor(0, 0x00FF00);
    EXPECT_EQ(backgroundPixel(), ToQColor(0x00FF00));
    CCreditsStatic empty;
    // A panel that was given no credits has nothing to roll and refuses to start.
    EXPECT_FALSE(empty.StartScrolling());
}

// The links take the configured addresses and are greyed without them; the credits name only what
// is configured; a link the desktop opens nothing for is told.
TEST(HelpDlgTest, TheLinksFollowTheConfiguredAddressesAndSayWhenNothingOpensThem)
{
    CSettings settings{0, 0};
    // The defaults hold no addresses, which is the state the first dialog is built with.
    settings.ResetToDefaults();
    {
        CHelpDlg bare(nullptr, &settings);
        for (CHyperLink* link : {bare.m_mailLink, bare.m_forumLink, bare.m_downloadLink})
            EXPECT_FALSE(link->isEnabled()) << link->text().toStdString();
        EXPECT_EQ(bare.m_forumLink->text(), GbkToQString("(未设置)"));
        const std::string credits = CreditsText(&settings);
        // The heading is searched together with its carriage return, so only a heading line counts
        // and not the same word in other text.
        EXPECT_EQ(credits.find("论坛\r"), std::string::npos);
        EXPECT_EQ(credits.find("邮件\r"), std::string::npos);
    }

    settings.WebServiceUrl = "http://svc.test";
    settings.ContactMail = "help@svc.test";
    CHelpDlg dialog(nullptr, &settings);
    EXPECT_EQ(dialog.m_forumLink->GetURL(), "http://svc.test");
    // The forum link takes the service address as it is, and the download link appends a thread
    // path to it.
    EXPECT_EQ(dialog.m_downloadLink->GetURL(), "http://svc.test/viewthread.php?tid=43&extra=page%3D1");
    EXPECT_EQ(dialog.m_mailLink->GetURL(), "mailto:help@svc.test");
    EXPECT_EQ(dialog.m_mailLink->text(), QString("help@svc.test"));
    for (CHyperLink* link : {dialog.m_mailLink, dialog.m_forumLink, dialog.m_downloadLink})
        EXPECT_TRUE(link->isEnabled());
    const std::string credits = CreditsText(&settings);
    EXPECT_NE(credits.find("论坛\r|svc.test||"), std::string::npos);
    EXPECT_NE(credits.find("邮件\r|help@svc.test||"), std::string::npos);

    std::vector<std::string> told;
    // The script answers the message box in place of a user, so nothing blocks. It holds a
    // reference to the local list and is therefore removed again before the test ends.
    SetPromptScript([&](const PromptRecord& box) {
        told.push_back(box.text);
        return IDOK;
    });
    dialog.show();
    {
        FakeDesktopHandler noBrowser(3);
        // Gives the link a known size, so that the click at (5, 5) lands inside it.
        dialog.m_forumLink->resize(100, 20);
        QTest::mouseClick(dialog.m_forumLink, Qt::LeftButton, {}, QPoint(5, 5));
        // The failure is reported later through the event loop, so events are pumped while the
        // fake handler is still in place.
        EXPECT_TRUE(PumpUntil([&] { return !told.empty(); }));
    }
    SetPromptScript({});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "无法打开“http://svc.test”：" + DesktopHandlerFailure(3) + "。");
}

// Each kind of credit line is drawn whole inside the rows it rolls in with: nothing reaches its last
// row, where the lower part of the glyphs was cut before, and the text still fills most of the line.
TEST(CreditsPanelTest, EveryKindOfLineIsDrawnWholeInsideItsRows)
{
    // The endings select the four text kinds, and g, j, p, q and y reach below the baseline, where
    // clipping would show.
    for (const char* text : {"托维克开发组 Tovik gjpqy\t", "感谢 gjpqy\n", "论坛 gjpqy\r", "所有参加测试的朋友 gjpqy"}) {
        const CreditLine line = ClassifyCreditLine(text);
        const QImage image = CreditLineImage(line, 240, 0xFF0000);
        const int height = CreditLineHeight(line.kind);
        ASSERT_EQ(image.height(), height) << text;
        int first = -1, last = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0) {
                    if (first < 0) first = y;
                    last = y;
                }
        // With nothing drawn, last stays -1 and passes this check, but the next one then sees a
        // span of 1 and fails. For a height of 20 the text must cover at least 10 rows.
        EXPECT_LT(last, height - 1) << text;
        EXPECT_GE(last - first + 1, height / 2) << text;
    }
}
