/*
 * Widens a main window that is narrower than kFolderMainWidth, using the rectangle WidenedMainRect
 * gives for the right edge of its screen, and reports the old width through an optional callback
 * before moving the window.
 */
#include "controls/main_window_widening.h"

#include "controls/folder_main_width.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void WidenMainWindowForFolder(QWidget* main, const std::function<void(int width, int side)>& rememberWidth,
                              bool topMost)
{
    if (main == nullptr || main->width() >= kFolderMainWidth) return;
    const QRect frame = main->geometry();
    const QScreen* screen = main->screen() != nullptr ? main->screen() : QGuiApplication::primaryScreen();
    const int desktopRight = screen != nullptr ? screen->availableGeometry().right() + 1 : frame.right() + 1;
    int side = 0;
    // RECT excludes its right and bottom edges while QRect includes them: a window at left 100 and
    // 300 wide has right() 399 and passes 400.
    const RECT rect = WidenedMainRect({frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1},
                                      desktopRight, &side);
    if (rememberWidth) rememberWidth(frame.width(), side);
    main->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (topMost) main->raise();
}
