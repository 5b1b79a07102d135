#pragma once
// Dotted IPv4 texts. A "host order" DWORD has the first octet in the top byte (192.168.1.10 is
// 0xC0A8010A); a "network order" one is the value as it lies in a sockaddr_in.
#include "platform/win_types.h"

#include <string>

// Dotted text to a host-order address; 0 for text that is not four dot-separated parts of 6 to 15
// characters. Characters other than digits and dots are ignored; each part is taken modulo 256.
DWORD ParseIpAddress(const char* text);

// A host-order address as "a.b.c.d".
std::string FormatIpAddress(DWORD address);
