/*
 * Converts IPv4 addresses between dotted text and a DWORD with the first octet on top, parsing in
 * one pass that collects digits and closes a part at each dot.
 */
#include "common/ip_address_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

DWORD ParseIpAddress(const char* text)
{
    if (text == nullptr) return 0;
    const std::size_t length = std::strlen(text);
    if (length < 6 || length > 15) return 0;
    DWORD result = 0;
    int parts = 0;
    std::uint64_t part = 0;  // at most 15 digits
    // Running to i == length takes in the terminating NUL, which closes the last part.
    for (std::size_t i = 0; i <= length; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            part = part * 10 + static_cast<std::uint64_t>(c - '0');
        } else if (c == '.' || c == '\0') {
            // Parts past the fourth are only counted, which avoids a negative shift.
            if (parts < 4) result |= static_cast<DWORD>(part % 256) << (8 * (3 - parts));
            ++parts;
            part = 0;
        }
    }
    return parts == 4 ? result : 0;
}

std::string FormatIpAddress(DWORD address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(address >> 24),
                  static_cast<int>((address >> 16) & 0xFF), static_cast<int>((address >> 8) & 0xFF),
                  static_cast<int>(address & 0xFF));
    return text;
}
