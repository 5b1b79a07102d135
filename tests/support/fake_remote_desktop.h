#pragma once
// A desktop for the remote-assistance tests: a picture of a set size with a pattern that shows any
// misplaced pixel, and a log of the input that reached it.
#include "platform/remote_desktop.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

constexpr int kFakeScreenWidth = 64, kFakeScreenHeight = 48;

// What the viewer's input did to the desktop, in order.
struct DesktopLog {
    std::mutex lock;
    std::vector<std::string> events;

    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(event);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::exchange(events, {});
    }
};

inline QImage FakeScreen(int width = kFakeScreenWidth, int height = kFakeScreenHeight)
{
    QImage screen(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) screen.setPixel(x, y, qRgb(x * 4 % 256, y * 5 % 256, (x + y) % 2 ? 200 : 30));
    return screen;
}

class FakeDesktop : public RemoteDesktop {
public:
    FakeDesktop(DesktopLog& log, int width = kFakeScreenWidth, int height = kFakeScreenHeight)
        : m_log(log), m_width(width), m_height(height)
    {
    }
    void ScreenSize(UINT* width, UINT* height) override
    {
        *width = static_cast<UINT>(m_width);
        *height = static_cast<UINT>(m_height);
    }
    QImage CaptureScreen() override { return FakeScreen(m_width, m_height); }
    void MoveCursor(int x, int y) override { m_log.Add("move " + std::to_string(x) + "," + std::to_string(y)); }
    void PressButton(DesktopButton button, bool down) override
    {
        m_log.Add(std::string(button == DesktopButton::kLeft ? "left " : "right ") + (down ? "down" : "up"));
    }
    void TurnWheel(int delta) override { m_log.Add("wheel " + std::to_string(delta)); }
    void PressKey(BYTE key, bool down) override { m_log.Add("key " + std::to_string(key) + (down ? " down" : " up")); }

private:
    DesktopLog& m_log;
    int m_width, m_height;
};
