#pragma once
// Reading what the screens show: the whole desktop (every screen at its place) for the screen-capture
// tool, and any area of it. Under X11 the screens are read directly; a Wayland session without X gives
// programs no such access, and the desktop then cannot be grabbed.
#include <QImage>
#include <QPoint>
#include <QRect>

// The desktop larger than this many pixels is not grabbed: its picture would not fit a message.
inline constexpr long long kMaxGrabPixels = 64LL * 1024 * 1024;

enum class GrabResult { kGrabbed, kNotSupported, kTooLarge, kFailed };

struct DesktopGrab {
    GrabResult result = GrabResult::kFailed;
    QImage picture;  // the whole desktop, its top-left pixel at origin
    QPoint origin;
};

// FALSE when the session gives no access to the screens' pixels.
bool ScreenGrabSupported();
DesktopGrab GrabDesktop();
// The area (desktop coordinates) as the screens show it; null when nothing of it can be read.
QImage GrabScreenArea(const QRect& area);
