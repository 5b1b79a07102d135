// The about box: its help text, the rolling of the credit lines, and the panel and background the
// dialog gives them.
#include "mainwnd/credits_roll.h"
#include "mainwnd/credits_static.h"
#include "mainwnd/help_dlg.h"
#include "mainwnd/help_text.h"

#include "controls/color_math.h"
#include "controls/hyper_link.h"
#include "platform/text_encoding.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

// A roll whose pictures are all `height` pixels high.
std::function<int(const std::string&)> PicturesOf(int height)
{
    return [height](const std::string&) { return height; };
}

// Ticks until the next line starts; the number of ticks it took.
int TicksToNextLine(CreditsRoll& roll, const std::function<int(const std::string&)>& pictures)
{
    for (int ticks = 1; ticks < 1000; ++ticks)
        if (roll.Tick(pictures)) return ticks;
    return -1;
}

}  // namespace

TEST(CreditsRollTest, LinesAreThePiecesBetweenSeparatorsAndTheirLastCharacterGivesTheirKind)
{
    CreditsRoll roll;
    roll.SetCredits("|big\t||pic^", '|');
    EXPECT_EQ(roll.Lines(), (std::vector<std::string>{"", "big\t", "", "pic^"}));
    roll.SetCredits("one line", '|');
    EXPECT_EQ(roll.Lines(), std::vector<std::string>{"one line"});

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
    roll.SetSpeed(2, 0);
    EXPECT_EQ(roll.IntervalMs(), 10);
    roll.SetSpeed(0, 25);
    EXPECT_EQ(roll.IntervalMs(), 25);

    EXPECT_EQ(TicksToNextLine(roll, PicturesOf(0)), 16);
    EXPECT_EQ(roll.Current().text, "a");
    EXPECT_EQ(roll.Scrolled(), 0);
    EXPECT_EQ(TicksToNextLine(roll, PicturesOf(0)), 16);
    EXPECT_EQ(roll.Current().text, "b");
    EXPECT_TRUE(roll.FirstPass());
    EXPECT_EQ(TicksToNextLine(roll, PicturesOf(0)), 17);  // a small heading is 17 high
    EXPECT_EQ(roll.Current().text, "c");
    EXPECT_FALSE(roll.FirstPass());  // the last line has started
    EXPECT_EQ(TicksToNextLine(roll, PicturesOf(0)), 16);
    EXPECT_EQ(roll.Current().text, "a");
}

TEST(CreditsRollTest, APictureHoldsTheLinesUntilItHasScrolledInWhole)
{
    CreditsRoll roll;
    roll.SetCredits("pic^|after", '|');
    TicksToNextLine(roll, PicturesOf(40));
    EXPECT_EQ(roll.Current().kind, CreditLineKind::kPicture);
    EXPECT_EQ(TicksToNextLine(roll, PicturesOf(40)), 40);
    EXPECT_EQ(roll.Current().text, "after");

    // A picture that cannot be had passes as an empty line.
    roll.SetCredits("pic^|after", '|');
    TicksToNextLine(roll, PicturesOf(0));
    EXPECT_EQ(TicksToNextLine(roll, PicturesOf(0)), 16);
}

TEST(HelpTextTest, TheHelpNamesTheProgramAndAnswersEveryQuestionOnLinesOfItsOwn)
{
    const std::string text = HelpDialogText();
    EXPECT_EQ(text.rfind("  Tovik(TK)是一款局域网聊天传送文件的绿色软件，", 0), 0u);
    for (const char* heading : {"一、如何跟对方聊天？", "二十六、接收文件时显示 准备接收...后，就没动静了，怎么办？",
                                "二十九、跨网段有时无法收到别人的信息？", "三十、"})
        EXPECT_NE(text.find(std::string("\r\n") + heading), std::string::npos) << heading;
    EXPECT_EQ(text.find('\n', 0), text.find("\r\n", 0) + 1);
    EXPECT_EQ(LatestVersionPageAddress(), "https://forum.tovik.invalid/viewthread.php?tid=43&extra=page%3D1");

    CreditsRoll credits;
    credits.SetCredits(CreditsText(), '|');
    ASSERT_GT(credits.Lines().size(), 6u);
    EXPECT_EQ(credits.Lines()[0], "");
    EXPECT_EQ(credits.Lines()[1], "托维克(Tovik) Ver 2.4\t");
    EXPECT_EQ(std::vector<std::string>(credits.Lines().end() - 4, credits.Lines().end()),
              std::vector<std::string>(4, ""));
}

TEST(HelpDlgTest, TheBoxShowsTheHelpAndScrollsTheCreditsOverAlternatingBackgrounds)
{
    CHelpDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), GbkToQString("帮助---托维克(Tovik)"));
    EXPECT_TRUE(dialog.m_helpEdit->isReadOnly());
    EXPECT_TRUE(dialog.m_helpEdit->toPlainText().contains(GbkToQString("十二、如何远程协助？")));
    EXPECT_EQ(dialog.m_forumLink->GetURL(), "https://forum.tovik.invalid");
    EXPECT_EQ(dialog.m_downloadLink->GetURL(), LatestVersionPageAddress());
    EXPECT_EQ(dialog.m_mailLink->text(), QString("support@tovik.invalid"));

    CCreditsStatic& credits = *dialog.m_credits;
    EXPECT_TRUE(credits.IsScrolling());
    EXPECT_EQ(credits.TimerInterval(), 10);
    EXPECT_EQ(dialog.m_backgroundTimer.interval(), 5000);

    // The two backgrounds differ, and the switches alternate between them.
    const auto backgroundPixel = [&credits] {
        QImage image(credits.size(), QImage::Format_RGB32);
        credits.render(&image);
        return image.pixelColor(2, 2);
    };
    const QColor first = backgroundPixel();
    dialog.OnTimer();
    const QColor second = backgroundPixel();
    dialog.OnTimer();
    EXPECT_NE(first, second);
    EXPECT_EQ(backgroundPixel(), first);

    // Without a background picture the panel shows its background colour.
    EXPECT_FALSE(credits.SetBackgroundBitmap(1));
    credits.SetColor(0, 0x00FF00);
    EXPECT_EQ(backgroundPixel(), ToQColor(0x00FF00));
    CCreditsStatic empty;
    EXPECT_FALSE(empty.StartScrolling());
}
