/*
 * Turns bytes into hex digits and back, in either byte order, through buffers the caller supplies;
 * both readers form their bytes through PairValue and report how many they wrote.
 */
#include "common/hex_text.h"

#include <cstring>

namespace {

const char kHexDigits[] = "0123456789abcdef";

BYTE PairValue(char high, char low)
{
    // HexDigitValue gives -1 for a bad character, and 0 must replace it before the nibbles are
    // joined: "4g" gives 0x40, where an unreplaced -1 would set every bit.
    const int h = HexDigitValue(high);
    const int l = HexDigitValue(low);
    return static_cast<BYTE>(((h < 0 ? 0 : h) << 4) | (l < 0 ? 0 : l));
}

}  // namespace

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void BytesToHex(const BYTE* bytes, int count, char* text)
{
    for (int i = 0; i < count; ++i) {
        *text++ = kHexDigits[bytes[i] >> 4];
        *text++ = kHexDigits[bytes[i] & 0x0F];
    }
    *text = '\0';
}

void BytesToHexReversed(const BYTE* bytes, int count, char* text)
{
    for (int i = count - 1; i >= 0; --i) {
        *text++ = kHexDigits[bytes[i] >> 4];
        *text++ = kHexDigits[bytes[i] & 0x0F];
    }
    *text = '\0';
}

BOOL HexToBytes(const char* text, BYTE* buffer, int bufferSize, int* count)
{
    const int length = static_cast<int>(std::strlen(text));
    int written = 0;
    for (int i = 0; i + 1 < length && written < bufferSize; i += 2) {
        buffer[written++] = PairValue(text[i], text[i + 1]);
    }
    *count = written;
    return TRUE;
}

BOOL HexToBytesReversed(const char* text, BYTE* buffer, int bufferSize, int* count)
{
    int written = 0;
    // With an odd length the first character is left over: "abc" gives the single byte 0xbc, while
    // HexToBytes gives 0xab.
    for (int i = static_cast<int>(std::strlen(text)); i >= 2 && written < bufferSize; i -= 2) {
        buffer[written++] = PairValue(text[i - 2], text[i - 1]);
    }
    *count = written;
    return TRUE;
}

std::int64_t HexToInt64(const char* text)
{
    std::uint64_t value = 0;
    for (; *text != '\0'; ++text) {
        const int digit = HexDigitValue(*text);
        // Beyond 16 digits the earliest ones fall off the top. Skipped characters shift nothing,
        // so "1-0" gives 16.
        if (digit >= 0) value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return static_cast<std::int64_t>(value);
}
