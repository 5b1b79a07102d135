// The frame rate and the bytes per frame of a remote-assistance session of a 1280x1024 desktop over
// loopback: the assisted side's server and the helper's link, as the program runs them, pulling one
// picture after the other in each coding, and the helper's decoding of each. The desktop is drawn:
// a gradient ground, windows with title bars and rows of "text" strokes, an icon column. Three
// screens: one that changes everywhere from one picture to the next (the whole desktop shifts by a
// pixel), one where a window moves, one that stays as it is. The rate of the changing screen is set
// against the wanted one: 10 pictures a second for every compressing coding, 20 for JPEG, the
// coding the viewer asks by default.
//
//   remote_assist_bench [frames per coding and screen, default 30]
#include "common/packed_dib.h"
#include "platform/remote_desktop.h"
#include "transfer/remote_assist_server.h"
#include "transfer/remote_viewer_link.h"
#include "transfer/screen_frame_decoder.h"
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
#include <fstream>
#include <string>
#include <vector>
#include <mutex>
#include <thread>

namespace {

// The drawn pictures, the size the desktop reports and the printed heading all use these two, so
// they stay in step when changed.
constexpr int kWidth = 1280, kHeight = 1024;

// A windowShift moves only the first window; a shift moves the finished picture right and down.
// With both at 0 the plain desktop comes back.
QImage DrawDesktop(int shift, int windowShift)
{
    QImage desktop(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&desktop);
    QLinearGradient ground(0, 0, 0, kHeight);
    ground.setColorAt(0, QColor(30, 80, 140));
    ground.setColorAt(1, QColor(90, 150, 200));
    painter.fillRect(desktop.rect(), ground);
    for (int i = 0; i < 8; ++i) painter.fillRect(20, 20 + i * 90, 48, 48, QColor(200 - i * 20, 120 + i * 10, 60));
    // Painted in this order, so the first window, the one that moves, slides behind the second.
    const QRect windows[] = {{120 + windowShift, 60, 700, 500}, {420, 300, 760, 620}, {200, 640, 500, 320}};
    int seed = 7;
    for (const QRect& window : windows) {
        painter.fillRect(window, QColor(240, 240, 236));
        painter.fillRect(window.x(), window.y(), window.width(), 26, QColor(50, 90, 170));
        // The rows start below the 26-pixel title bar: the first window, at y 60 and 500 high,
        // gets 25 rows, from y 100 to 532.
        for (int y = window.y() + 40; y < window.bottom() - 14; y += 18) {
            int x = window.x() + 12;
            while (x < window.right() - 40) {
                seed = seed * 1103515245 + 12345;
                // The mask leaves 0 to 63 whatever the sign, so a stroke is 12 to 75 pixels wide
                // and x advances by at least 19, which ends the row.
                const int word = 12 + ((seed >> 16) & 63);
                painter.fillRect(x, y, word, 10, QColor(20 + ((seed >> 8) & 63), 20, 20));
                x += word + 7;
            }
        }
    }
    painter.fillRect(0, kHeight - 32, kWidth, 32, QColor(40, 40, 48));
    if (shift == 0) return desktop;
    QImage shifted(kWidth, kHeight, QImage::Format_RGB32);
    // Covers the strips that the shift leaves bare at the top and left; as many rows and columns
    // fall off the opposite edges.
    shifted.fill(QColor(30, 80, 140));
    QPainter(&shifted).drawImage(shift, shift, desktop);
    return shifted;
}

// Hands out its pictures in turn, one for each capture.
class DrawnDesktop : public RemoteDesktop {
public:
    // Keeps a reference only, so the pictures must outlive the desktop, and there must be at least
    // one for the modulo in CaptureScreen.
    explicit DrawnDesktop(const std::vector<QImage>& pictures) : m_pictures(pictures) {}
    void ScreenSize(UINT* width, UINT* height) override
    {
        *width = kWidth;
        *height = kHeight;
    }
    // Starts over after the last picture; a list of one gives the same picture at each capture.
    QImage CaptureScreen() override { return m_pictures[m_next++ % m_pictures.size()]; }
    void MoveCursor(int, int) override {}
    void PressButton(DesktopButton, bool) override {}
    void TurnWheel(int) override {}
    void PressKey(BYTE, bool) override {}

private:
    const std::vector<QImage>& m_pictures;
    std::size_t m_next = 0;
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The two numbers go into each picture request as they stand. A wanted rate of 0 means that there
// is no target.
struct Coding {
    const char* name;
    UINT colourMode, compression;
    double wanted;  // pictures a second of a changing screen
};

// The figures count only when ok is set, which takes a whole session without a missed picture.
struct Session {
    bool ok = false;
    double framesPerSecond = 0, decodeMs = 0;
    std::size_t bytesPerFrame = 0;
};

// One session pulling frames pictures (after one that is not counted) of the desktop that the
// remote-desktop opener gives.
Session Measure(const Coding& coding, int frames)
{
    Session result;
    CRemoteAssistServer server(0);
    server.supporterAddress = htonl(INADDR_LOOPBACK);
    server.serving = [] { return true; };
    server.controlGranted = [] { return false; };
    // Leaves before the thread exists, since destroying a thread that is still joinable would end
    // the program.
    if (!server.Listen()) return result;
    std::thread runner([&server] { server.Run(); });

    // Guards the counters below, which the link's handlers write and this function waits on. They
    // are declared before the link, so they outlive it and the handlers that refer to them.
    std::mutex lock;
    std::condition_variable changed;
    // connected is -1 until the link answers, then 0 or 1. received counts decoded pictures and
    // turns -1 when one is missed.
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
        // Decoding is timed before the lock is taken, so waiting for the lock does not count as
        // decoding.
        const auto start = std::chrono::steady_clock::now();
        const bool shown = !DecodeScreenPicture(block, compression, ScreenFrameDecoder::kMaxPixels).isNull();
        const double took = Seconds(std::chrono::steady_clock::now() - start);
        std::lock_guard<std::mutex> guard(lock);
        // The size has to be read before the block is freed; this handler does the freeing.
        bytes += GlobalSize(block);
        decodeSeconds += took;
        received += shown ? 1 : 0;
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
        // The condition is checked under the lock, so an answer that came before this wait is not
        // lost.
        changed.wait(guard, [&] { return connected >= 0; });
    }
    // Asks for one picture at a time, so the rate covers the full round from request to decoded
    // picture. The count is noted before the request, so a picture that arrives before the wait
    // begins is still noticed. The lock is let go for the request because the handlers take it.
    auto pull = [&](int count) {
        for (int i = 0; i < count; ++i) {
            std::unique_lock<std::mutex> guard(lock);
            const int before = received;
            guard.unlock();
            link.RequestImage(coding.colourMode, coding.compression);
            guard.lock();
            changed.wait(guard, [&] { return received < 0 || received > before; });
            if (received < 0) return;
        }
    };
    // This picture keeps the start of the session out of the figures: with 30 frames, received
    // goes from 1 to 31 and 30 are counted.
    if (connected == 1) pull(1);
    int first;
    {
        std::lock_guard<std::mutex> guard(lock);
        first = received;
        bytes = 0;
        decodeSeconds = 0;
    }
    const auto start = std::chrono::steady_clock::now();
    if (connected == 1 && received > 0) pull(frames);
    const double elapsed = Seconds(std::chrono::steady_clock::now() - start);
    // The link leaves before the join, which waits for the server's Run to return.
    link.Leave();
    runner.join();
    const int counted = received - first;
    // A miss leaves received at -1 and so discards the whole session. This check also keeps the
    // divisions below from a count of zero.
    if (received <= 0 || counted <= 0) return result;
    result.ok = true;
    result.framesPerSecond = counted / elapsed;
    result.bytesPerFrame = bytes / counted;
    // Seconds over all pictures become milliseconds for one: 0.15 s over 30 pictures gives 5 ms.
    result.decodeMs = 1000 * decodeSeconds / counted;
    return result;
}

// The load averages over 1, 5 and 15 minutes, printed before and after the run to show how busy
// the machine was. If the file cannot be read, only the two spaces remain.
std::string Load()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is no number, which is raised to 1, so a session has at least one
    // picture to count.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    // Has to be set before the application is constructed, which picks its platform plug-in then;
    // this one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    struct Screen {
        const char* name;
        std::vector<QImage> pictures;
    };
    std::vector<Screen> screens(3);
    screens[0].name = "changing";
    screens[1].name = "window";
    screens[2].name = "still";
    // Eight pictures are handed out in a circle: the shift runs from 1 to 8 pixels, the window's
    // from 0 to 112 in steps of 16, then both jump back.
    for (int i = 0; i < 8; ++i) {
        screens[0].pictures.push_back(DrawDesktop(i + 1, 0));
        screens[1].pictures.push_back(DrawDesktop(0, 16 * i));
    }
    screens[2].pictures.push_back(DrawDesktop(0, 0));
    const std::vector<QImage>* shown = nullptr;
    // The opener reads the pointer at each call, so it must point at a screen's pictures before a
    // session starts. Each new desktop begins at the first picture.
    SetRemoteDesktopOpener([&shown] { return std::make_unique<DrawnDesktop>(*shown); });

    const Coding codings[] = {{"raw 24-bit", 3, 0, 0},    {"LZ 24-bit", 3, 1, 10},    {"LZW 24-bit", 3, 2, 10},
                              {"JPEG", 3, 3, 20},         {"LZSS 24-bit", 3, 4, 10},  {"LZARI 24-bit", 3, 5, 10},
                              {"LZ 256 colours", 2, 1, 10}};
    std::printf("remote assistance, %dx%d desktop over loopback, %d frames per coding and screen; load %s\n", kWidth,
                kHeight, frames, Load().c_str());
    std::printf("frames/s of a screen that changes everywhere, of one where a window moves, of a still one;\n"
                "the changing screen's rate against the wanted one (10/s, JPEG 20/s)\n");
    std::printf("%-16s %9s %7s %7s %12s %9s %9s %11s\n", "coding", "changing", "wanted", "ratio", "bytes/frame",
                "decode ms", "window", "still");
    for (const Coding& coding : codings) {
        Session sessions[3];
        for (int i = 0; i < 3; ++i) {
            // Changed only between sessions: Measure has joined its server thread by the time it
            // returns.
            shown = &screens[i].pictures;
            sessions[i] = Measure(coding, frames);
        }
        // One failed screen drops the coding's whole row, and the run goes on with the next
        // coding.
        if (!sessions[0].ok || !sessions[1].ok || !sessions[2].ok) {
            std::printf("%-16s %9s\n", coding.name, "failed");
            continue;
        }
        // Bytes and decoding time are printed for the changing screen only; the other two screens
        // give just their rates.
        const Session& changing = sessions[0];
        // Without a target the row shows dashes, which also avoids dividing by zero. Otherwise
        // 12.5 pictures a second against 10 prints as 1.25.
        if (coding.wanted > 0)
            std::printf("%-16s %9.1f %7.0f %7.2f %12zu %9.1f %9.1f %11.1f\n", coding.name, changing.framesPerSecond,
                        coding.wanted, changing.framesPerSecond / coding.wanted, changing.bytesPerFrame,
                        changing.decodeMs, sessions[1].framesPerSecond, sessions[2].framesPerSecond);
        else
            std::printf("%-16s %9.1f %7s %7s %12zu %9.1f %9.1f %11.1f\n", coding.name, changing.framesPerSecond, "-",
                        "-", changing.bytesPerFrame, changing.decodeMs, sessions[1].framesPerSecond,
                        sessions[2].framesPerSecond);
    }
    std::printf("load after: %s\n", Load().c_str());
    return 0;
}

