// The chat font between its three forms: the Qt font a dialog hands over, the stored description and
// the trailer extended peers read; and the font dialog with its colour row.
#include "chat/chat_font_dialog.h"
#include "chat/chat_font_qt.h"
#include "net/font_tag.h"
#include "platform/text_encoding.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

ChatFont FontOf(const char* face, LONG height, LONG weight, BYTE italic, BYTE underline, BYTE strike, COLORREF colour)
{
    ChatFont font = DefaultChatFont();
    std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
    std::strncpy(font.lfFaceName, face, sizeof font.lfFaceName - 1);
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfItalic = italic;
    font.lfUnderline = underline;
    font.lfStrikeOut = strike;
    font.color = colour;
    return font;
}

// Runs action on the font dialog once it is up.
void WhenDialogShows(const std::function<void(QFontDialog&)>& action)
{
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(*dialog);
    });
}

}  // namespace

TEST(ChatFontForms, AFontSurvivesQtTheStoredFormAndTheTrailer)
{
    const struct {
        const char* what;
        ChatFont font;
    } cases[] = {
        {"the standard font", DefaultChatFont()},
        {"bold italic underlined struck red", FontOf("楷体", -20, 700, 1, 1, 1, 0x0000FF)},
        {"light and small, in blue", FontOf("黑体", -9, 300, 0, 0, 0, 0xFF0000)},
        {"a Latin face", FontOf("Serif", -16, 400, 0, 1, 0, 0x808080)},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        const ChatFont back = ChatFontOfQFont(QFontOfChatFont(entry.font), entry.font.color, DefaultChatFont());
        EXPECT_TRUE(IsSameChatFont(back, entry.font, TRUE));

        std::string text = "  你好" + MakeFontTrailer(back) + "\n";
        EXPECT_EQ(ReadFontTrailer(text, FontTrailerForm::LineFeed, ChatFont{}), entry.font);
        EXPECT_EQ(text, "  你好\n");
    }
}

TEST(ChatFontForms, TheTrailerCarriesEveryFieldInItsFixedOrder)
{
    const ChatFont font = ChatFontOfQFont(QFontOfChatFont(FontOf("楷体", -20, 700, 1, 0, 1, 0x0000FF)), 0x0000FF,
                                          DefaultChatFont());
    EXPECT_EQ(MakeFontTrailer(font), "{/font;-20 0 0 0 700 1 0 1 134 0 16 0 32 楷体 255;}");
}

TEST(ChatFontForms, PointSizesBecomePixelHeightsAndLongFacesAreCutOnAWholeCharacter)
{
    QFont points(QStringLiteral("Serif"));
    points.setPointSizeF(10.5);
    EXPECT_EQ(ChatFontOfQFont(points, 0, DefaultChatFont()).lfHeight, -14);
    points.setPointSize(18);
    EXPECT_EQ(ChatFontOfQFont(points, 0, DefaultChatFont()).lfHeight, -24);

    // Sixteen double-byte characters need 32 bytes: only fifteen fit the field with its end.
    const std::string sixteen = "长长长长长长长长长长长长长长长长";
    QFont longFace(GbkToQString(sixteen));
    longFace.setPixelSize(12);
    const ChatFont cut = ChatFontOfQFont(longFace, 0, DefaultChatFont());
    EXPECT_EQ(std::string(cut.lfFaceName), sixteen.substr(0, 30));
    // What Qt cannot say keeps the base's values.
    EXPECT_EQ(cut.lfCharSet, 134);
    EXPECT_EQ(cut.lfPitchAndFamily, 32);
}

TEST(ChatFontDialog, OkGivesTheChosenFontAndColourAndCancelGivesNothing)
{
    WhenDialogShows([](QFontDialog& dialog) {
        QFont chosen = dialog.currentFont();
        chosen.setUnderline(true);
        chosen.setStrikeOut(true);
        chosen.setPointSize(15);
        dialog.setCurrentFont(chosen);
        auto* colours = dialog.findChild<QComboBox*>("chatFontColour");
        ASSERT_NE(colours, nullptr);
        EXPECT_EQ(colours->currentData().toUInt(), 0u);  // the standard font's black
        colours->setCurrentIndex(colours->findText(GbkToQString("红色")));
        dialog.accept();
    });
    const std::optional<ChatFont> font = ChooseChatFont(nullptr, DefaultChatFont());
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->color, 0x0000FFu);
    EXPECT_EQ(font->lfUnderline, 1);
    EXPECT_EQ(font->lfStrikeOut, 1);
    EXPECT_EQ(font->lfHeight, -20);
    EXPECT_STREQ(font->lfFaceName, "宋体");  // no other family picked: the stored face stays

    // A colour outside the sixteen is kept as the user's own.
    ChatFont own = DefaultChatFont();
    own.color = 0x123456;
    WhenDialogShows([](QFontDialog& dialog) { dialog.accept(); });
    EXPECT_EQ(ChooseChatFont(nullptr, own)->color, 0x123456u);

    WhenDialogShows([](QFontDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(ChooseChatFont(nullptr, own).has_value());
}
