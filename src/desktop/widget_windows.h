#pragma once
// Windows that are widgets: a widget that mixes MessageWindow in (class X : public QWidget, public
// MessageWindow) is found from its handle and the other way round.
#include "platform/win_types.h"

class QWidget;

// The widget of a window that is one (on the window's thread), and the handle of such a widget.
QWidget* WidgetOfWindow(HWND window);
HWND WindowOfWidget(const QWidget* widget);
