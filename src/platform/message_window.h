#pragma once
// Window objects: a handle, a WindowProc, posted and sent messages and numeric timers, over Qt's
// event loop. A widget that is a window mixes this in (class X : public QWidget, public MessageWindow).
//
// A handle names a window without pointing at it: handles come from a counter and are never reused,
// so a stale handle only makes calls fail. A window belongs to the thread that created its handle;
// its messages and timers are delivered there, and it must be destroyed there.
#include "platform/win_types.h"
#include "platform/window_messages.h"

class MessageWindow {
public:
    MessageWindow() = default;
    // Drops the handle without WM_DESTROY (the derived part is already gone): a derived class whose
    // WindowProc must see WM_DESTROY calls DestroyWindow in its own destructor.
    virtual ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // Gives the object a new handle bound to the calling thread, then sends it WM_CREATE; when
    // WindowProc answers -1 the handle is dropped again. FALSE when it already has one or was refused.
    BOOL CreateWindowHandle();

    // Sends WM_DESTROY, then drops the handle: its timers stop, messages still queued for it are
    // dropped, threads waiting in SendMessage on it get 0 and modal loops run for it end with -1.
    // FALSE when there is no handle.
    virtual BOOL DestroyWindow();

    HWND GetSafeHwnd() const { return m_hWnd; }

    // The window object of a handle; null when the handle is gone or belongs to another thread.
    static MessageWindow* FromHandle(HWND window);

    // Every message for this window arrives here; the base answers 0 to everything.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // The calls below, on this window's handle.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs) const;
    BOOL KillTimer(UINT_PTR id) const;
    int RunModalLoop() const;
    void EndModalLoop(int result) const;

private:
    void ReleaseHandle();

    HWND m_hWnd = nullptr;
    bool m_destroying = false;
};

// Queues a message for the window's thread, from any thread; messages from one thread arrive in the
// order posted. FALSE (and the message is dropped) for a null, unknown or destroyed window.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// On the window's thread calls its WindowProc at once; from another thread waits until the window's
// thread has handled it (ahead of posted messages). 0 when the window is gone, also when it goes
// while the sender waits. A thread waiting here does not handle sends to its own windows meanwhile.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Starts (or restarts, with the new interval) the window's timer id, which then sends WM_TIMER with
// wParam id every elapseMs (at least 10) on the window's thread. Returns id, or 0 when id is 0, the
// window is gone or the call comes from another thread.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs);

// Stops the window's timer id. FALSE when it does not run, the window is gone or the call comes from
// another thread.
BOOL KillTimer(HWND window, UINT_PTR id);

BOOL IsWindow(HWND window);
