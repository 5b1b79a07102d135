#include "platform/remote_desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// The Windows virtual-key codes a viewer sends, and the X key each stands for. Letters and digits
// are their own codes (upper-case letters, handled apart).
struct VirtualKey {
    BYTE code;
    KeySym symbol;
};

constexpr VirtualKey kVirtualKeys[] = {
    {0x08, XK_BackSpace}, {0x09, XK_Tab},      {0x0D, XK_Return},    {0x10, XK_Shift_L},
    {0x11, XK_Control_L}, {0x12, XK_Alt_L},    {0x13, XK_Pause},     {0x14, XK_Caps_Lock},
    {0x1B, XK_Escape},    {0x20, XK_space},    {0x21, XK_Prior},     {0x22, XK_Next},
    {0x23, XK_End},       {0x24, XK_Home},     {0x25, XK_Left},      {0x26, XK_Up},
    {0x27, XK_Right},     {0x28, XK_Down},     {0x2C, XK_Print},     {0x2D, XK_Insert},
    {0x2E, XK_Delete},    {0x5B, XK_Super_L},  {0x5C, XK_Super_R},   {0x5D, XK_Menu},
    {0x60, XK_KP_0},      {0x61, XK_KP_1},     {0x62, XK_KP_2},      {0x63, XK_KP_3},
    {0x64, XK_KP_4},      {0x65, XK_KP_5},     {0x66, XK_KP_6},      {0x67, XK_KP_7},
    {0x68, XK_KP_8},      {0x69, XK_KP_9},     {0x6A, XK_KP_Multiply}, {0x6B, XK_KP_Add},
    {0x6D, XK_KP_Subtract}, {0x6E, XK_KP_Decimal}, {0x6F, XK_KP_Divide}, {0x90, XK_Num_Lock},
    {0x91, XK_Scroll_Lock}, {0xA0, XK_Shift_L}, {0xA1, XK_Shift_R},  {0xA2, XK_Control_L},
    {0xA3, XK_Control_R}, {0xA4, XK_Alt_L},    {0xA5, XK_Alt_R},     {0xBA, XK_semicolon},
    {0xBB, XK_equal},     {0xBC, XK_comma},    {0xBD, XK_minus},     {0xBE, XK_period},
    {0xBF, XK_slash},     {0xC0, XK_grave},    {0xDB, XK_bracketleft}, {0xDC, XK_backslash},
    {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},
};

KeySym SymbolOfVirtualKey(BYTE code)
{
    if (code >= '0' && code <= '9') return XK_0 + (code - '0');
    if (code >= 'A' && code <= 'Z') return XK_a + (code - 'A');
    if (code >= 0x70 && code <= 0x87) return XK_F1 + (code - 0x70);
    for (const VirtualKey& key : kVirtualKeys)
        if (key.code == code) return key.symbol;
    return NoSymbol;
}

class X11Desktop : public RemoteDesktop {
public:
    // Without XTest the desktop is still shown; input then goes nowhere.
    X11Desktop(Display* display, bool canInject) : m_display(display), m_canInject(canInject) {}
    ~X11Desktop() override { XCloseDisplay(m_display); }

    void ScreenSize(UINT* width, UINT* height) override
    {
        const int screen = DefaultScreen(m_display);
        *width = static_cast<UINT>(DisplayWidth(m_display, screen));
        *height = static_cast<UINT>(DisplayHeight(m_display, screen));
    }

    QImage CaptureScreen() override
    {
        UINT width, height;
        ScreenSize(&width, &height);
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), 0, 0, width, height, AllPlanes, ZPixmap);
        if (image == nullptr) return QImage();
        QImage picture(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
        const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                            image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                            image->byte_order == LSBFirst;
        for (int y = 0; y < picture.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            if (direct) {
                std::memcpy(row, image->data + static_cast<std::size_t>(y) * image->bytes_per_line, width * 4);
                continue;
            }
            for (int x = 0; x < picture.width(); ++x) row[x] = PixelColour(image, XGetPixel(image, x, y));
        }
        XDestroyImage(image);
        return picture;
    }

    void MoveCursor(int x, int y) override
    {
        if (!m_canInject) return;
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XFlush(m_display);
    }

    void PressButton(DesktopButton button, bool down) override
    {
        if (!m_canInject) return;
        XTestFakeButtonEvent(m_display, button == DesktopButton::kLeft ? Button1 : Button3, down, CurrentTime);
        XFlush(m_display);
    }

    void TurnWheel(int delta) override
    {
        if (!m_canInject || delta == 0) return;
        const unsigned button = delta > 0 ? Button4 : Button5;
        const int notches = std::max(1, std::abs(delta) / 120);
        for (int i = 0; i < notches; ++i) {
            XTestFakeButtonEvent(m_display, button, True, CurrentTime);
            XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        }
        XFlush(m_display);
    }

    void PressKey(BYTE virtualKey, bool down) override
    {
        if (!m_canInject) return;
        const KeySym symbol = SymbolOfVirtualKey(virtualKey);
        const KeyCode code = symbol != NoSymbol ? XKeysymToKeycode(m_display, symbol) : 0;
        if (code == 0) return;
        XTestFakeKeyEvent(m_display, code, down, CurrentTime);
        XFlush(m_display);
    }

private:
    static QRgb PixelColour(const XImage* image, unsigned long pixel)
    {
        auto channel = [pixel](unsigned long mask) {
            if (mask == 0) return 0;
            int shift = 0;
            while (((mask >> shift) & 1) == 0) ++shift;
            const unsigned long top = mask >> shift;
            return static_cast<int>(((pixel & mask) >> shift) * 255 / top);
        };
        return qRgb(channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask));
    }

    Display* m_display;
    bool m_canInject;
};

std::mutex g_openerLock;
std::function<std::unique_ptr<RemoteDesktop>()> g_opener;

}  // namespace

std::unique_ptr<RemoteDesktop> OpenRemoteDesktop()
{
    {
        std::lock_guard<std::mutex> lock(g_openerLock);
        if (g_opener) return g_opener();
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    int event, error, major, minor;
    const bool canInject = XTestQueryExtension(display, &event, &error, &major, &minor);
    return std::make_unique<X11Desktop>(display, canInject);
}

void SetRemoteDesktopOpener(std::function<std::unique_ptr<RemoteDesktop>()> opener)
{
    std::lock_guard<std::mutex> lock(g_openerLock);
    g_opener = std::move(opener);
}
