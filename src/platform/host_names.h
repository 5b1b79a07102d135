#pragma once
// Name resolution of IPv4 hosts.
#include "platform/win_types.h"

// The IPv4 address (network order) of a dotted address or host name; 0 for null or unresolvable text.
DWORD ResolveHostAddress(const char* text);
