/*
 * Reads a window's hints from the X server, changes the urgency bit and writes the whole set back.
 */
#include "desktop/window_urgency.h"

#include "platform/x_display.h"

#include <QWidget>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

void SetWindowUrgency(const QWidget& window, bool urgent)
{
    Display* display = XDisplay();
    // winId() would create a missing native window, so the created state is tested first.
    if (display == nullptr || !window.testAttribute(Qt::WA_WState_Created)) return;
    const auto id = static_cast<Window>(window.winId());
    // The other hints (input, initial state) are the toolkit's: only the urgency bit changes.
    XWMHints* stored = XGetWMHints(display, id);
    XWMHints hints{};
    if (stored != nullptr) {
        hints = *stored;
        XFree(stored);
    }
    const bool was = (hints.flags & XUrgencyHint) != 0;
    if (was == urgent) return;
    if (urgent)
        hints.flags |= XUrgencyHint;
    else
        hints.flags &= ~XUrgencyHint;
    XSetWMHints(display, id, &hints);
    // Xlib buffers requests; the flush sends this one now.
    XFlush(display);
}
