#include "controls/ui_fonts.h"
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace {

int WrappedHeight(const QFont& font, const QRect& box, const QString& text)
{
    return QFontMetrics(font).boundingRect(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text).height();
}

}  // namespace

// The notice popup's text box (146 x 66): a short text keeps the font, a long one (the lone-port notice)
// takes a smaller font that fits, and one too long for any stops at the smallest.
TEST(FittedFont, ALongTextTakesASmallerFontThatFitsItsBox)
{
    const QRect box(16, 32, 146, 66);
    const QFont base = UiFont(12);
    const QString shortText = GbkToQString("小李(PC)上线了");
    EXPECT_EQ(FittedFont(base, box, shortText, 9).pixelSize(), 12);

    const QString longText = GbkToQString(
        "列表中只有您自己：本机使用端口2426，使用别的端口（一般为2425）的用户看不到您，也不会出现在列表中。"
        "须使用同一端口才能互相看到。");
    ASSERT_GT(WrappedHeight(base, box, longText), box.height()) << "the case no longer needs a smaller font";
    const QFont fitted = FittedFont(base, box, longText, 9);
    EXPECT_LT(fitted.pixelSize(), 12);
    EXPECT_GE(fitted.pixelSize(), 9);
    EXPECT_LE(WrappedHeight(fitted, box, longText), box.height());

    EXPECT_EQ(FittedFont(base, box, longText.repeated(10), 9).pixelSize(), 9);
}
