#include "platform/idle_time.h"

#include "platform/clock.h"
#include "platform/x_display.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

BOOL GetLastInputInfo(LASTINPUTINFO* info)
{
    Display* display = XDisplay();
    if (info == nullptr || display == nullptr) return FALSE;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) return FALSE;
    XScreenSaverInfo* saver = XScreenSaverAllocInfo();
    if (saver == nullptr) return FALSE;
    const Status queried = XScreenSaverQueryInfo(display, DefaultRootWindow(display), saver);
    // The server counts the idle milliseconds; the last input lies that far back on the tick count.
    if (queried != 0) info->dwTime = GetTickCount() - static_cast<DWORD>(saver->idle);
    XFree(saver);
    return queried != 0 ? TRUE : FALSE;
}
