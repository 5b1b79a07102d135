/*
 * Fetches Qt's own X11 connection, or null without an application or X11 platform.
 */
#include "platform/x_display.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

Display* XDisplay()
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->display() : nullptr;
}
