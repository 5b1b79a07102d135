#pragma once
// The initial subkeys and substitution boxes every key schedule starts from.
#include "platform/win_types.h"

extern const DWORD kBlowfishInitialP[18];
extern const DWORD kBlowfishInitialS[4][256];
