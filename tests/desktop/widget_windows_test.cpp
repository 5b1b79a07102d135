/*
 * Checks that a QWidget which is also a MessageWindow and its window handle can be looked up from
 * each other, and that each lookup yields null where there is no such pair.
 */
#include "desktop/widget_windows.h"

#include "platform/message_window.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <future>

namespace {

class WindowWidget : public QWidget, public MessageWindow {};
class PlainWindow : public MessageWindow {};

TEST(WidgetWindows, WidgetAndHandleFindEachOther)
{
    WindowWidget widget;
    EXPECT_EQ(WindowOfWidget(&widget), nullptr);
    ASSERT_TRUE(widget.CreateWindowHandle());
    const HWND hwnd = widget.GetSafeHwnd();
    EXPECT_EQ(WindowOfWidget(&widget), hwnd);
    EXPECT_EQ(WidgetOfWindow(hwnd), &widget);

    QWidget plain;
    EXPECT_EQ(WindowOfWidget(&plain), nullptr);
    EXPECT_EQ(WindowOfWidget(nullptr), nullptr);
    PlainWindow notAWidget;
    ASSERT_TRUE(notAWidget.CreateWindowHandle());
    EXPECT_EQ(WidgetOfWindow(notAWidget.GetSafeHwnd()), nullptr);
    // The same handle that resolved above gives null when asked from another thread.
    EXPECT_EQ(std::async(std::launch::async, [hwnd] { return WidgetOfWindow(hwnd); }).get(), nullptr);
}

}  // namespace
