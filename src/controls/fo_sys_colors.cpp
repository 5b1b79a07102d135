/*
 * Keeps one shared copy of the system colours for the controls and draws their frames from it. The
 * first call of FoSysColors reads the colours; later system changes show after a call of Refresh,
 * which then serves all callers.
 */
#include "controls/fo_sys_colors.h"

#include "controls/frame_3d.h"
#include "controls/system_colors.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

void CFOSysColors::Refresh()
{
    face = GetSysColor(COLOR_BTNFACE);
    shadow = GetSysColor(COLOR_BTNSHADOW);
    shadow2 = GetSysColor(COLOR_BTNSHADOW);
    highlight2 = GetSysColor(COLOR_BTNHIGHLIGHT);
    activeCaption = GetSysColor(COLOR_ACTIVECAPTION);
    windowFrame = GetSysColor(COLOR_WINDOWFRAME);
    const QScreen* screen = QGuiApplication::primaryScreen();
    bitsPerPixel = screen != nullptr ? screen->depth() : 24;
}

CFOSysColors& FoSysColors()
{
    static CFOSysColors colors = [] {
        CFOSysColors read;
        read.Refresh();
        return read;
    }();
    return colors;
}

// Two nested rectangles form the frame; the etched style swaps its colours between them to look
// like a groove. Other styles draw nothing.
void DrawFoFrame(QPainter& dc, const QRect& rect, int style)
{
    const CFOSysColors& sys = FoSysColors();
    if (style == kFoFrameRaised) {
        Draw3dRect(dc, rect, RGB(255, 255, 255), 0);
        Draw3dRect(dc, rect.adjusted(1, 1, -1, -1), sys.face, sys.shadow);
    } else if (style == kFoFrameEtched) {
        Draw3dRect(dc, rect, sys.shadow2, sys.highlight2);
        Draw3dRect(dc, rect.adjusted(1, 1, -1, -1), sys.highlight2, sys.shadow2);
    }
}
