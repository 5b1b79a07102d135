// Reading the screens on a real X server: a window's pixels come back as shown, the whole desktop is
// grabbed at its size, and an area beyond the screen holds only what the screen has.
#include "desktop/screen_grab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

void Pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(ScreenGrabTest, AWindowsPixelsComeBackAsShown)
{
    ASSERT_TRUE(ScreenGrabSupported());
    QWidget patch(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::X11BypassWindowManagerHint);
    patch.setAutoFillBackground(true);
    QPalette colours = patch.palette();
    colours.setColor(QPalette::Window, QColor(12, 200, 34));
    patch.setPalette(colours);
    patch.setGeometry(100, 120, 50, 40);
    patch.show();
    Pump(500);

    const QImage area = GrabScreenArea(QRect(100, 120, 50, 40));
    ASSERT_EQ(area.size(), QSize(50, 40));
    for (const QPoint at : {QPoint(0, 0), QPoint(49, 39), QPoint(25, 20)})
        EXPECT_EQ(QColor(area.pixel(at)), QColor(12, 200, 34)) << at.x() << "," << at.y();

    const DesktopGrab whole = GrabDesktop();
    ASSERT_EQ(whole.result, GrabResult::kGrabbed);
    EXPECT_EQ(whole.picture.size(), QGuiApplication::primaryScreen()->geometry().size());
    EXPECT_EQ(QColor(whole.picture.pixel(QPoint(125, 140) - whole.origin)), QColor(12, 200, 34));

    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QImage beyond = GrabScreenArea(QRect(screen.width() - 10, 0, 30, 10));
    ASSERT_EQ(beyond.size(), QSize(30, 10));
    EXPECT_EQ(QColor(beyond.pixel(25, 5)), QColor(Qt::black));
    EXPECT_TRUE(GrabScreenArea(QRect(screen.width() + 10, 0, 30, 10)).isNull());
}

}  // namespace
