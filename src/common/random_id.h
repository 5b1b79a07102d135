#pragma once
// Identifiers for messages, pictures, groups and sessions.
#include "platform/win_types.h"

// A fresh random 32-bit identifier, never below 1000.
DWORD MakeRandomId();
