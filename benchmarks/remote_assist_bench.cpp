// The frame rate and the bytes per frame of a remote-assistance session of a 1280x1024 desktop over
// loopback: the assisted side's server and the helper's link, as the program runs them, pulling one
// picture after the other in each coding, and the helper's decoding of each. The desktop is drawn:
// a gradient ground, windows with title bars and rows of "text" strokes, an icon column.
//
//   remote_assist_bench [frames per coding, default 30]
#include "common/packed_dib.h"
#include "platform/remote_desktop.h"
#include "transfer/remote_assist_server.h"
#include "transfer/remote_viewer_link.h"
#include "transfer/screen_image_coding.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

QImage DrawDesktop()
{
    QImage desktop(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&desktop);
    QLinearGradient ground(0, 0, 0, kHeight);
    ground.setColorAt(0, QColor(30, 80, 140));
    ground.setColorAt(1, QColor(90, 150, 200));
    painter.fillRect(desktop.rect(), ground);
    for (int i = 0; i < 8; ++i) painter.fillRect(20, 20 + i * 90, 48, 48, QColor(200 - i * 20, 120 + i * 10, 60));
    const QRect windows[] = {{120, 60, 700, 500}, {420, 300, 760, 620}, {200, 640, 500, 320}};
    int seed = 7;
    for (const QRect& window : windows) {
        painter.fillRect(window, QColor(240, 240, 236));
        painter.fillRect(window.x(), window.y(), window.width(), 26, QColor(50, 90, 170));
        for (int y = window.y() + 40; y < window.bottom() - 14; y += 18) {
            int x = window.x() + 12;
            while (x < window.right() - 40) {
                seed = seed * 1103515245 + 12345;
                const int word = 12 + ((seed >> 16) & 63);
                painter.fillRect(x, y, word, 10, QColor(20 + ((seed >> 8) & 63), 20, 20));
                x += word + 7;
            }
        }
    }
    painter.fillRect(0, kHeight - 32, kWidth, 32, QColor(40, 40, 48));
    return desktop;
}

class DrawnDesktop : public RemoteDesktop {
public:
    explicit DrawnDesktop(const QImage& picture) : m_picture(picture) {}
    void ScreenSize(UINT* width, UINT* height) override
    {
        *width = kWidth;
        *height = kHeight;
    }
    QImage CaptureScreen() override { return m_picture; }
    void MoveCursor(int, int) override {}
    void PressButton(DesktopButton, bool) override {}
    void TurnWheel(int) override {}
    void PressKey(BYTE, bool) override {}

private:
    QImage m_picture;
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QImage desktop = DrawDesktop();
    SetRemoteDesktopOpener([&desktop] { return std::make_unique<DrawnDesktop>(desktop); });

    struct Coding {
        const char* name;
        UINT colourMode, compression;
    } const codings[] = {{"raw 24-bit", 3, 0},  {"LZ 24-bit", 3, 1},   {"LZW 24-bit", 3, 2}, {"JPEG", 3, 3},
                         {"LZSS 24-bit", 3, 4}, {"LZARI 24-bit", 3, 5}, {"LZ 256 colours", 2, 1}};
    std::printf("remote assistance, %dx%d desktop over loopback, %d frames per coding\n", kWidth, kHeight, frames);
    std::printf("%-16s %10s %14s %14s\n", "coding", "frames/s", "bytes/frame", "decode ms");
    for (const Coding& coding : codings) {
        CRemoteAssistServer server(0);
        server.supporterAddress = htonl(INADDR_LOOPBACK);
        server.serving = [] { return true; };
        server.controlGranted = [] { return false; };
        if (!server.Listen()) {
            std::fprintf(stderr, "cannot listen on loopback\n");
            return 1;
        }
        std::thread runner([&server] { server.Run(); });

        std::mutex lock;
        std::condition_variable changed;
        int connected = -1, received = 0;
        std::size_t bytes = 0;
        double decodeSeconds = 0;
        CRemoteViewerLink link;
        link.onConnected = [&](BOOL ok) {
            std::lock_guard<std::mutex> guard(lock);
            connected = ok ? 1 : 0;
            changed.notify_all();
        };
        link.onImage = [&](HGLOBAL block, UINT compression, UINT, UINT) {
            const auto start = std::chrono::steady_clock::now();
            HGLOBAL dib = DecodeScreenImage(block, compression);
            const bool shown = dib != nullptr && !DibToBitmap(dib).isNull();
            const double took = Seconds(std::chrono::steady_clock::now() - start);
            std::lock_guard<std::mutex> guard(lock);
            bytes += GlobalSize(block);
            decodeSeconds += took;
            received += shown ? 1 : 0;
            GlobalFree(dib);
            GlobalFree(block);
            changed.notify_all();
        };
        link.onImageMissed = [&] {
            std::lock_guard<std::mutex> guard(lock);
            received = -1;
            changed.notify_all();
        };
        link.Connect(htonl(INADDR_LOOPBACK), server.ListeningPort());
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return connected >= 0; });
        }
        if (connected != 1) {
            std::fprintf(stderr, "no link\n");
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            link.RequestImage(coding.colourMode, coding.compression);
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return received < 0 || received > i; });
            if (received < 0) break;
        }
        const double elapsed = Seconds(std::chrono::steady_clock::now() - start);
        link.Leave();
        runner.join();
        if (received <= 0) {
            std::printf("%-16s %10s\n", coding.name, "failed");
            continue;
        }
        std::printf("%-16s %10.1f %14zu %14.1f\n", coding.name, received / elapsed, bytes / received,
                    1000 * decodeSeconds / received);
    }
    return 0;
}
