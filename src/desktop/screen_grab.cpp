/*
 * Copies the pixels of the screens into one image. GrabDesktop checks the platform and the total
 * size, then has GrabScreenArea assemble the picture from each screen's part and reports the
 * outcome in the result field.
 */
#include "desktop/screen_grab.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace {

// The bounding box of the screens: 1920 x 1080 at (0, 0) and 1280 x 1024 at (-1280, 0) give 3200 x
// 1080 from (-1280, 0).
QRect DesktopRect()
{
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens()) desktop = desktop.united(screen->geometry());
    return desktop;
}

}  // namespace

bool ScreenGrabSupported()
{
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

QImage GrabScreenArea(const QRect& area)
{
    if (area.isEmpty() || !ScreenGrabSupported()) return {};
    QImage picture(area.size(), QImage::Format_RGB32);
    // Parts of the area that no screen covers, or whose grab fails, stay black.
    picture.fill(Qt::black);
    bool any = false;
    QPainter dc(&picture);
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect part = screen->geometry().intersected(area);
        if (part.isEmpty()) continue;
        // grabWindow counts from the screen's own corner. For an area at x = 1900 and a screen
        // starting at 1920, the local x is 0 and the part lands at x = 20 in the picture.
        const QPoint local = part.topLeft() - screen->geometry().topLeft();
        const QPixmap pixels = screen->grabWindow(0, local.x(), local.y(), part.width(), part.height());
        if (pixels.isNull()) continue;
        // Drawing into a rectangle of the part's size scales a grab that has more pixels, as on a
        // high-density screen.
        dc.drawPixmap(QRect(part.topLeft() - area.topLeft(), part.size()), pixels);
        any = true;
    }
    dc.end();
    return any ? picture : QImage();
}

DesktopGrab GrabDesktop()
{
    DesktopGrab grab;
    if (!ScreenGrabSupported()) {
        grab.result = GrabResult::kNotSupported;
        return grab;
    }
    const QRect desktop = DesktopRect();
    // Widened before multiplying, since 50000 x 50000 already overflows an int; checked before the
    // image is allocated.
    if (static_cast<long long>(desktop.width()) * desktop.height() > kMaxGrabPixels) {
        grab.result = GrabResult::kTooLarge;
        return grab;
    }
    grab.picture = GrabScreenArea(desktop);
    // The desktop's corner can be negative; adding it to a picture position gives the desktop
    // position.
    grab.origin = desktop.topLeft();
    grab.result = grab.picture.isNull() ? GrabResult::kFailed : GrabResult::kGrabbed;
    return grab;
}
