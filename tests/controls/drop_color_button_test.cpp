// The drop-down colour button: its size, previews, choices, cancels and the more-colours dialog.
#include "controls/fo_color_messages.h"
#include "controls/fo_drop_color_button.h"
#include "controls/more_colors_dlg.h"
#include "message_recorder.h"
#include "modal_answer.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// Comes back as the last field of the messages the owner records, so a message sent without the
// button's id fails the comparisons.
constexpr UINT kButtonId = 1234;

// Members are destroyed in reverse order of declaration, so the button goes first, while the owner
// it points to still exists.
class DropColorButtonTest : public ::testing::Test {
protected:
    DropColorButtonTest() : button(kButtonId, &owner)
    {
        owner.resize(300, 200);
        // Deliberately too narrow and too tall: AdjustSize has to turn 10 x 40 into 36 x 20.
        button.setGeometry(20, 20, 10, 40);
        button.AdjustSize();
        button.SetColor(0xFFFFFF);
        owner.show();
    }
    // A key pressed in the open popup; waits until the owner hears of it.
    void Key(int key)
    {
        // A failed ASSERT here leaves only this helper; the calling test carries on.
        ASSERT_NE(button.Popup(), nullptr);
        const std::size_t before = owner.messages.size();
        button.Popup()->Palette()->OnKeyDown(key, FALSE);
        EXPECT_TRUE(PumpUntil([&] { return owner.messages.size() > before; }));
    }

    MessageRecorder owner;
    CFODropColorButton button;
};

TEST_F(DropColorButtonTest, NarrowButtonIsWidenedAndGetsTheArrowHeight)
{
    EXPECT_EQ(button.width(), 36);
    EXPECT_EQ(button.height(), 20);
    // Both come to 18: 36 less 16 and 2 across, 20 less 2 down.
    EXPECT_EQ(button.ArrowRect().left, 36 - 16 - 2);
    EXPECT_EQ(button.ArrowRect().bottom, 18);
}

TEST_F(DropColorButtonTest, PreviewsChangeTheColourAndKeepThePopupOpenUntilEnter)
{
    button.click();
    ASSERT_NE(button.Popup(), nullptr);
    EXPECT_TRUE(button.IsPressed());
    Key(Qt::Key_Down);  // white -> the light grey below it
    EXPECT_EQ(button.GetColor(), 0xE0E0E0u);
    EXPECT_NE(button.Popup(), nullptr);
    EXPECT_TRUE(button.IsPressed());
    Key(Qt::Key_Return);
    EXPECT_EQ(button.Popup(), nullptr);
    EXPECT_FALSE(button.IsPressed());
    // The whole list is compared, so an extra, missing or reordered message fails the test.
    EXPECT_EQ(owner.messages, (std::vector<RecordedMessage>{{WM_FOCOLOR_CHOSEN, 0xE0E0E0, kButtonId},
                                                            {WM_FOCOLOR_CHANGED, 0xE0E0E0, kButtonId},
                                                            {WM_FOCOLOR_CHOSEN, 0xE0E0E0, kButtonId}}));
}

TEST_F(DropColorButtonTest, EscapeKeepsTheColourHighlightedLast)
{
    button.OpenPopup();
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    // Drops what the two moves reported, so that the last check sees Escape's message alone. The
    // moves went from white to 0xC0C0FF and then to 0xC0E0FF, which Escape does not undo.
    owner.messages.clear();
    Key(Qt::Key_Escape);
    EXPECT_EQ(button.GetColor(), 0xC0E0FFu);
    EXPECT_EQ(button.Popup(), nullptr);
    EXPECT_EQ(owner.messages, (std::vector<RecordedMessage>{{WM_FOCOLOR_CANCEL, 0xC0E0FF, kButtonId}}));
}

TEST_F(DropColorButtonTest, MoreColoursDialogDecidesOrLeavesTheHighlightedColour)
{
    button.OpenPopup();
    Key(Qt::Key_Right);
    // Set up before the key, because a modal dialog holds up the code that opens it until it is
    // closed.
    AnswerNextModal<CMoreColorsDlg>([](CMoreColorsDlg* dialog) { dialog->reject(); });
    Key(Qt::Key_Tab);  // asks for more colours
    EXPECT_EQ(button.GetColor(), 0xC0C0FFu);
    EXPECT_EQ(button.Popup(), nullptr);

    button.OpenPopup();
    AnswerNextModal<CMoreColorsDlg>([](CMoreColorsDlg* dialog) {
        EXPECT_EQ(dialog->m_crColor, 0xC0C0FFu);  // it starts from the highlighted colour
        dialog->m_crColor = 0x123456;
        dialog->accept();
    });
    Key(Qt::Key_Tab);
    EXPECT_EQ(button.GetColor(), 0x123456u);
    // Only the last message is compared, since those of the earlier keys are still in the list.
    EXPECT_EQ(owner.messages.back(), (RecordedMessage{WM_FOCOLOR_CHANGED, 0x123456, kButtonId}));
}

}  // namespace
