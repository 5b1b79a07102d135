#pragma once
// The calling thread's last system error as the error boxes report it: errno underneath, so every
// failing platform call leaves its reason here.
#include "platform/win_types.h"

DWORD GetLastError();
void SetLastError(DWORD error);

// Socket calls report through errno as well.
int WSAGetLastError();
