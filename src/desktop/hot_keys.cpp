/*
 * Implements global hot keys with passive key grabs on the X root window. RegisterHotKey turns a
 * virtual key and modifiers into an X key code and mask, grabs them and records the grab in
 * g_grabs under its window and id. A native event filter, installed with the first successful
 * registration, matches key presses against that table and posts WM_HOTKEY to the window. The
 * table and the refusal flag are plain globals without a lock.
 */
#include "desktop/hot_keys.h"

#include "platform/message_window.h"
#include "platform/x_display.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <map>
#include <utility>
#include <xcb/xcb.h>

namespace {

// The key code and state are what an X key press is compared with; the modifiers and virtual key
// are kept as the caller gave them, to build the message's lParam.
struct Grab {
    KeyCode keyCode = 0;
    unsigned int state = 0;  // the X modifier mask
    UINT modifiers = 0;
    UINT virtualKey = 0;
};

using GrabKey = std::pair<HWND, int>;
std::map<GrabKey, Grab> g_grabs;
// Carries the result out of the X error handler, which has no other way to tell RegisterHotKey.
bool g_grabRefused = false;

// Caps Lock and Num Lock must not change what a combination means: each is grabbed in all four states.
constexpr unsigned int kLockMasks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// Masks a press down to the modifiers a hot key can ask for. Control with Num Lock on arrives as
// ControlMask | Mod2Mask and is compared as ControlMask alone.
constexpr unsigned int kMeaningfulMasks = ShiftMask | ControlMask | Mod1Mask;

// Letters, digits, function keys and keypad digits are consecutive in both numberings, so an
// offset converts them: 0x74 is 4 past 0x70 and gives XK_F5. A key not covered gives NoSymbol,
// which makes registering fail.
KeySym KeySymOf(UINT virtualKey)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z') return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9') return XK_0 + (virtualKey - '0');
    if (virtualKey >= 0x70 && virtualKey <= 0x87) return XK_F1 + (virtualKey - 0x70);
    if (virtualKey >= 0x60 && virtualKey <= 0x69) return XK_KP_0 + (virtualKey - 0x60);
    switch (virtualKey) {
        case 0x20:
            return XK_space;
        case 0x2D:
            return XK_Insert;
        case 0x2E:
            return XK_Delete;
        case 0x24:
            return XK_Home;
        case 0x23:
            return XK_End;
        case 0x21:
            return XK_Prior;
        case 0x22:
            return XK_Next;
        case 0x13:
            return XK_Pause;
        default:
            return NoSymbol;
    }
}

unsigned int XStateOf(UINT modifiers)
{
    return ((modifiers & MOD_ALT) ? Mod1Mask : 0) | ((modifiers & MOD_CONTROL) ? ControlMask : 0) |
           ((modifiers & MOD_SHIFT) ? ShiftMask : 0);
}

// Stands in for Xlib's default handler, which would end the program on a refused grab. Xlib
// ignores the return value.
int NoteRefusedGrab(Display*, XErrorEvent* error)
{
    if (error->error_code == BadAccess) g_grabRefused = true;
    return 0;
}

// Grabbing and releasing must go through the same four lock states, or some grabs would stay
// behind. The requests are only buffered here; the caller syncs or flushes.
void SetGrabbed(Display* display, const Grab& grab, bool on)
{
    const Window root = DefaultRootWindow(display);
    for (const unsigned int lock : kLockMasks) {
        if (on)
            XGrabKey(display, grab.keyCode, grab.state | lock, root, True, GrabModeAsync, GrabModeAsync);
        else
            XUngrabKey(display, grab.keyCode, grab.state | lock, root);
    }
}

// Hands key presses of grabbed combinations to their windows.
class HotKeyFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only marks events sent by another client, so it is masked off before the
        // type is compared.
        if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
        const auto* press = static_cast<const xcb_key_press_event_t*>(message);
        for (const auto& [key, grab] : g_grabs) {
            // At most one entry can match, because RegisterHotKey refuses a key code and state
            // that another entry holds.
            if (grab.keyCode == press->detail && grab.state == (press->state & kMeaningfulMasks)) {
                // Control+F5 has modifiers 0x2 and key 0x74, so lParam is 0x740002.
                PostMessage(key.first, WM_HOTKEY, static_cast<WPARAM>(key.second),
                            static_cast<LPARAM>(grab.modifiers | (grab.virtualKey << 16)));
                return true;
            }
        }
        return false;
    }
};

void EnsureFilter()
{
    static HotKeyFilter* filter = nullptr;
    if (filter != nullptr) return;
    filter = new HotKeyFilter;
    qGuiApp->installNativeEventFilter(filter);
}

}  // namespace

BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey)
{
    Display* display = XDisplay();
    const KeySym symbol = KeySymOf(virtualKey);
    if (display == nullptr || window == nullptr || symbol == NoSymbol) return FALSE;
    Grab grab{XKeysymToKeycode(display, symbol), XStateOf(modifiers), modifiers, virtualKey};
    // The symbol exists but no key of the current keyboard layout produces it.
    if (grab.keyCode == 0) return FALSE;
    for (const auto& [key, other] : g_grabs) {
        if (key != GrabKey{window, id} && other.keyCode == grab.keyCode && other.state == grab.state)
            return FALSE;
    }
    // The old grab goes before the new one is made; releasing it later would also undo the new
    // grab when the combination is unchanged. If the server then refuses, the id is left without a
    // hot key.
    UnregisterHotKey(window, id);

    // Lets errors of earlier requests reach the previous handler, so they aren't taken for a
    // refusal of this grab.
    XSync(display, False);
    g_grabRefused = false;
    const auto previous = XSetErrorHandler(NoteRefusedGrab);
    SetGrabbed(display, grab, true);
    // Grab errors arrive asynchronously; this waits for them while the handler is still in place
    // and before the flag is read.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (g_grabRefused) {
        // Some of the four lock states may have been granted before one was refused, so all are
        // released.
        SetGrabbed(display, grab, false);
        XFlush(display);
        return FALSE;
    }
    EnsureFilter();
    g_grabs[{window, id}] = grab;
    return TRUE;
}

BOOL UnregisterHotKey(HWND window, int id)
{
    const auto found = g_grabs.find({window, id});
    if (found == g_grabs.end()) return FALSE;
    // Without a display there is nothing to release on the server, but the entry is still erased.
    if (Display* display = XDisplay()) {
        SetGrabbed(display, found->second, false);
        XFlush(display);
    }
    g_grabs.erase(found);
    return TRUE;
}
