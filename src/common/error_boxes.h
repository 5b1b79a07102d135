#pragma once
// Message boxes that report a failed system or socket call with its error code.
#include "platform/win_types.h"

// "<what> error = <last error in hex>", caption "消息", OK; what may be null.
int ShowLastErrorBox(const char* what, HWND parent = nullptr);
// The same box for a failure met in the middle of work whose state a box's own event loop would leave
// open to anything (a peer's answers, the end of the run): it is put up once the event loop turns and
// waits for no one.
void ShowLastErrorBoxLater(const char* what);
// "<what> error = <socket error in decimal>", caption "消息", OK.
int ShowSocketErrorBox(const char* what, HWND parent = nullptr);
