// Global hot keys on a real X server: a pressed combination reaches its window, a combination that
// another program holds cannot be had, and keys without an X key are refused.
#include "desktop/hot_keys.h"
#include "platform/message_window.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <vector>

namespace {

// Keeps the two parameters of each WM_HOTKEY: wParam is the registered id, lParam has the
// modifiers in its low word and the key in its high word.
class HotKeyWindow : public MessageWindow {
public:
    HotKeyWindow() { CreateWindowHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_HOTKEY) received.push_back({wParam, lParam});
        return 0;
    }
    std::vector<std::pair<WPARAM, LPARAM>> received;
};

// Presses the keys in the given order and releases them in reverse, so modifiers listed first are
// still down when the last key goes down. XFlush sends the buffered requests, since no reply is
// awaited here.
void Press(Display* display, const std::vector<KeySym>& keys)
{
    for (const KeySym key : keys)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, 0);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *key), False, 0);
    XFlush(display);
}

}  // namespace

TEST(HotKeysScreenTest, APressedCombinationReachesItsWindowOnlyWithItsModifiers)
{
    // A second connection, so the key presses come from a client other than the one that registers
    // the hot key.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    HotKeyWindow window;
    ASSERT_TRUE(RegisterHotKey(window.GetSafeHwnd(), 0x2006, MOD_CONTROL | MOD_ALT, 'X'));

    Press(other, {XK_Control_L, XK_x});  // Alt missing: not the hot key
    Press(other, {XK_Control_L, XK_Alt_L, XK_x});
    PumpUntil([&] { return !window.received.empty(); });
    // Handles further waiting events before counting, so that a notice too many would be noticed.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    ASSERT_EQ(window.received.size(), 1u);
    // 'X' is 0x58 and Ctrl with Alt is 3, so lParam must be 0x580003.
    EXPECT_EQ(window.received[0], (std::pair<WPARAM, LPARAM>{0x2006, (MOD_CONTROL | MOD_ALT) | ('X' << 16)}));

    EXPECT_TRUE(UnregisterHotKey(window.GetSafeHwnd(), 0x2006));
    // The first call gave the id up, so a second one finds nothing to remove.
    EXPECT_FALSE(UnregisterHotKey(window.GetSafeHwnd(), 0x2006));
    XCloseDisplay(other);
}

TEST(HotKeysScreenTest, ACombinationHeldElsewhereOrWithoutAnXKeyIsRefused)
{
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XGrabKey(other, XKeysymToKeycode(other, XK_q), ControlMask | Mod1Mask, DefaultRootWindow(other), True,
             GrabModeAsync, GrabModeAsync);
    // Waits until the server has handled the grab. Requests on different connections have no fixed
    // order, so without this RegisterHotKey could get the combination first.
    XSync(other, False);

    HotKeyWindow window;
    EXPECT_FALSE(RegisterHotKey(window.GetSafeHwnd(), 0x2005, MOD_CONTROL | MOD_ALT, 'Q'));
    EXPECT_FALSE(RegisterHotKey(window.GetSafeHwnd(), 0x2005, MOD_CONTROL, 0xFF));
    // Within the program a combination belongs to one id.
    ASSERT_TRUE(RegisterHotKey(window.GetSafeHwnd(), 0x2004, MOD_SHIFT, 0x70));
    EXPECT_FALSE(RegisterHotKey(window.GetSafeHwnd(), 0x2003, MOD_SHIFT, 0x70));
    EXPECT_TRUE(UnregisterHotKey(window.GetSafeHwnd(), 0x2004));
    XCloseDisplay(other);
}
