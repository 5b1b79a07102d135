// The doodle colour bar and tool strip: what clicks choose and which codes they send.
#include "controls/doodle_color_bar.h"
#include "controls/doodle_tool_bar.h"
#include "controls/win_rect.h"
#include "message_recorder.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

namespace {

// Records the colour that wParam points to in place of the pointer.
class ColorRecorder : public MessageRecorder {
public:
    // The sender passes the address of a colour, so the value is copied out while the message is
    // handled and can be compared later. A null wParam is recorded as 0xFFFFFFFF, which RGB cannot
    // produce. Every other wParam is dereferenced, so this recorder suits only messages that carry
    // a colour pointer.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const COLORREF colour = wParam != 0 ? *reinterpret_cast<const COLORREF*>(wParam) : 0xFFFFFFFF;
        return MessageRecorder::WindowProc(message, colour, lParam);
    }
};

class DoodleColorBarTest : public ::testing::Test {
protected:
    DoodleColorBarTest()
    {
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(bar.Create(&board, 1180));
        bar.show();
    }
    void Click(Qt::MouseButton button, int cell)
    {
        QTest::mouseClick(&bar, button, Qt::NoModifier, ToQRect(bar.CellRect(cell)).center());
    }

    // The board is declared before the bar, so the bar is destroyed first, while its parent still
    // exists.
    ColorRecorder board;
    CDoodleColorBar bar;
};

TEST_F(DoodleColorBarTest, CellsSitInTwoRowsWithTheDefaultColours)
{
    EXPECT_EQ(bar.geometry(), QRect(0, 0, 160, 20));
    EXPECT_EQ(bar.CellRect(0).left, 21);
    // Cell 13 ends the first row and 14 starts the second. The edges fit a step of 10 and a width
    // of 8: 21 + 13 * 10 + 8 = 159.
    EXPECT_EQ(bar.CellRect(13).right, 159);
    EXPECT_EQ(bar.CellRect(14).top, 11);
    EXPECT_EQ(bar.CellColor(12), 0xFF0040u);
    EXPECT_EQ(bar.CellColor(27), 0x4080FFu);
}

TEST_F(DoodleColorBarTest, LeftAndRightClicksPickAndReport)
{
    Click(Qt::LeftButton, 3);  // without a notify window: changes, tells nobody
    EXPECT_EQ(bar.ForeColor(), 0x008080u);
    bar.SetNotifyWnd(board.GetSafeHwnd());
    Click(Qt::LeftButton, 16);
    Click(Qt::RightButton, 20);
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(30, 5));  // between two cells
    EXPECT_EQ(bar.ForeColor(), 0x0000FFu);
    EXPECT_EQ(bar.BackColor(), 0xFF0000u);
    // Left sets the foreground and right the background. Only two messages arrive: the first click
    // came before the notify window was set and the last one hit no cell.
    EXPECT_EQ(board.messages, (std::vector<RecordedMessage>{{WM_DOODLE_FORECOLOR, 0x0000FF, 0},
                                                            {WM_DOODLE_BACKCOLOR, 0xFF0000, 0}}));
}

TEST_F(DoodleColorBarTest, ColoursSetFromOutsideShowInTheSwatches)
{
    // The messages carry the addresses of these locals, which must stay alive while the sends run.
    const COLORREF fore = 0x00FF00, back = 0x0000FF;
    bar.SendMessage(WM_DOODLE_SETFORECOLOR, reinterpret_cast<WPARAM>(&fore));
    bar.SendMessage(WM_DOODLE_SETBACKCOLOR, reinterpret_cast<WPARAM>(&back));
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(image.pixelColor(7, 7), QColor(0, 255, 0));     // the foreground swatch on top
    EXPECT_EQ(image.pixelColor(14, 14), QColor(255, 0, 0));   // the background swatch below it
    EXPECT_EQ(image.pixelColor(25, 15), QColor(255, 255, 255));  // cell 14
}

class DoodleToolBarTest : public ::testing::Test {
protected:
    DoodleToolBarTest()
    {
        // The chat window is the parent and the board the notify window, so the tests can tell the
        // two receivers apart.
        EXPECT_TRUE(strip.Create(0, 0, &chat, 1181));
        strip.SetNotifyWnd(board.GetSafeHwnd());
        strip.show();
    }
    // Buttons are 20 pixels wide and the click goes to the middle: button 9 is hit at x = 190.
    void Click(int button) { QTest::mouseClick(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(20 * button + 10, 10)); }
    void MoveTo(QPoint at)
    {
        // Built by hand as a move with no button held. sendEvent delivers it at once, so HotButton
        // can be read on the next line.
        QMouseEvent move(QEvent::MouseMove, at, strip.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&strip, &move);
    }

    MessageRecorder chat;
    MessageRecorder board;
    CDoodleToolBar strip;
};

TEST_F(DoodleToolBarTest, ButtonsSendTheirCodesToTheBoardAndTheParent)
{
    EXPECT_EQ(strip.geometry(), QRect(0, 0, 340, 20));
    EXPECT_EQ(strip.CurrentTool(), 5);
    // The first fifteen codes are the index plus one. Code 16 is skipped, so buttons 15 and 16
    // send 17 and 18.
    const int expected[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18};
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(CDoodleToolBar::CodeOf(i), expected[i]);
    Click(5);  // the current tool still sends
    Click(9);
    EXPECT_EQ(strip.CurrentTool(), 9);
    // Messages carry the code and not the index: buttons 5 and 9 give 6 and 10. The same list must
    // reach both windows.
    const std::vector<RecordedMessage> sent{{WM_DOODLE_TOOL, 6, 0}, {WM_DOODLE_TOOL, 10, 0}};
    EXPECT_EQ(board.messages, sent);
    EXPECT_EQ(chat.messages, sent);
}

TEST_F(DoodleToolBarTest, UndoAndRedoWorkOnlyWhenEnabledAndKeepTheTool)
{
    Click(15);
    Click(16);
    EXPECT_TRUE(board.messages.empty());
    // The 1 and 0 enable undo but not redo, so of the next two clicks only button 15 sends, with
    // code 17.
    strip.SendMessage(WM_DOODLE_UNDOREDO, 1, 0);
    Click(15);
    Click(16);
    EXPECT_EQ(strip.CurrentTool(), 5);
    EXPECT_EQ(board.messages, (std::vector<RecordedMessage>{{WM_DOODLE_TOOL, 17, 0}}));
    EXPECT_EQ(strip.PressedButton(), -1);
}

// The notify window switches all sending: without it the parent hears nothing either, though the
// tool still changes.
TEST_F(DoodleToolBarTest, WithoutANotifyWindowNothingIsSent)
{
    strip.SetNotifyWnd(nullptr);
    Click(2);
    EXPECT_EQ(strip.CurrentTool(), 2);
    EXPECT_TRUE(board.messages.empty());
    EXPECT_TRUE(chat.messages.empty());
}

TEST_F(DoodleToolBarTest, HotFrameLightsOtherButtonsOnly)
{
    const QImage idle = strip.grab().toImage();
    MoveTo(QPoint(5, 10));  // over tool 0
    EXPECT_EQ(strip.HotButton(), 0);
    const QImage hot = strip.grab().toImage();
    // x = 0 is the left edge of button 0, where the hot frame is drawn.
    EXPECT_NE(hot.pixelColor(0, 10), idle.pixelColor(0, 10));
    MoveTo(QPoint(105, 10));  // over the current tool: its frame stays red
    EXPECT_EQ(strip.HotButton(), 5);
    // Button 5 starts at 5 * 20 = 100, so this pixel lies on its left frame.
    EXPECT_EQ(strip.grab().toImage().pixelColor(100, 10), QColor(255, 0, 0));
    EXPECT_STREQ(CDoodleToolBar::TipOf(16), "反撤消");
    // The skin's colours show at the next paint: the face between the images and the two lines.
    strip.SetColors(RGB(10, 200, 30), RGB(200, 20, 40));
    const QImage skinned = strip.grab().toImage();
    EXPECT_EQ(skinned.pixelColor(330, 10), QColor(10, 200, 30));
    EXPECT_EQ(skinned.pixelColor(330, 1), QColor(200, 20, 40));
    EXPECT_EQ(skinned.pixelColor(330, 19), QColor(200, 20, 40));
}

}  // namespace
