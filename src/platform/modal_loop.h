#pragma once
// Nested message loops for modal waits: while one runs, posted messages, timers and Qt events of its
// thread keep being handled, so loops can nest inside handlers that run in an outer loop.
#include "platform/win_types.h"

// Runs a loop for the window until EndModalLoop for it and returns the result given there. Returns -1
// at once for a window that is gone or belongs to another thread, and ends with -1 when the window
// is destroyed or a quit is requested on this thread.
int RunModalLoop(HWND window);

// Ends the innermost running loop of the window with result, from any thread. A loop inside it keeps
// running; the ended loop returns once control comes back to it. Nothing happens when the window
// has no running loop.
void EndModalLoop(HWND window, int result);

// Requests the end of the calling thread's message loops: every loop running on it ends with -1, and
// loops started later end at once, until the outermost loop has returned (which takes the request).
void PostQuitMessage();

// TRUE while a quit request of the calling thread waits for its outermost loop.
BOOL QuitRequested();

// Ends every running loop of a window that goes (with -1); called by the window layer.
void EndModalLoopsOfWindow(HWND window);
