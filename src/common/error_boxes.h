#pragma once
// Message boxes that report a failed system or socket call with its error code.
#include "platform/win_types.h"

// "<what> error = <last error in hex>", caption "消息", OK; what may be null.
int ShowLastErrorBox(const char* what, HWND parent = nullptr);
// "<what> error = <socket error in decimal>", caption "消息", OK.
int ShowSocketErrorBox(const char* what, HWND parent = nullptr);
