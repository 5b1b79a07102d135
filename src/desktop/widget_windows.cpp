/*
 * Cross-casts between the QWidget and MessageWindow sides of one object; a window without the
 * other side gives null.
 */
#include "desktop/widget_windows.h"

#include "platform/message_window.h"

#include <QWidget>

QWidget* WidgetOfWindow(HWND window)
{
    return dynamic_cast<QWidget*>(MessageWindow::FromHandle(window));
}

HWND WindowOfWidget(const QWidget* widget)
{
    const auto* window = dynamic_cast<const MessageWindow*>(widget);
    return window != nullptr ? window->GetSafeHwnd() : nullptr;
}
