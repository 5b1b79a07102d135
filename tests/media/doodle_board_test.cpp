// The doodle board's window: the mouse draws, the text box's editor takes typing, and the picture
// shortcuts act on the picture even while the editor has the focus; the owner hears of changes.
#include "media/doodle_board.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

namespace {

struct Owner : MessageWindow {
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DOODLE_CHANGED) ++changes;
        if (message == WM_DOODLE_SHRUNK) ++shrunk;
        return MessageWindow::WindowProc(message, wParam, lParam);
    }
    int changes = 0, shrunk = 0;
};

void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

TEST(DoodleBoardWindow, ShortcutsInTheTextBoxActOnThePicture)
{
    CDoodleBoard board;
    board.resize(300, 200);
    board.CreateCanvas();
    Owner owner;
    owner.CreateWindowHandle();
    board.SetNotifyWindows(nullptr, owner.GetSafeHwnd());
    board.show();

    Mouse(&board, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    Mouse(&board, QEvent::MouseMove, QPoint(100, 60), Qt::LeftButton);
    Mouse(&board, QEvent::MouseButtonRelease, QPoint(100, 60), Qt::NoButton);
    EXPECT_GE(owner.changes, 3);
    const QImage stroke = board.GetPictureBitmap(FALSE);
    ASSERT_FALSE(stroke.isNull());

    board.SendMessage(WM_DOODLE_COMMAND, kDoodleText, 0);
    Mouse(&board, QEvent::MouseButtonPress, QPoint(150, 100), Qt::LeftButton);
    Mouse(&board, QEvent::MouseButtonRelease, QPoint(150, 100), Qt::NoButton);
    CDoodleTextEdit* editor = board.TextEdit();
    ASSERT_TRUE(editor->isVisible());
    QTest::keyClicks(editor, "ab");
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("ab"));
    // Ctrl+Z in the editor undoes the stroke, not the typing.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("ab"));
    EXPECT_TRUE(board.GetPictureBitmap(FALSE).isNull());

    // A picture larger than the board floats shrunk, and the owner hears of it.
    QImage large(600, 100, QImage::Format_RGB32);
    large.fill(Qt::blue);
    EXPECT_TRUE(board.PasteBitmap(large, FALSE));
    EXPECT_EQ(owner.shrunk, 1);
}

}  // namespace
