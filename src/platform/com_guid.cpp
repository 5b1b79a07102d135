/*
 * Formats GUIDs as braced text, parses that text back, and makes new GUIDs through Qt's QUuid. The
 * parser checks the length and punctuation, then reads digits at fixed positions into a local
 * value, which is copied out once every part has proved valid.
 */
#include "platform/com_guid.h"

#include <QUuid>

#include <cstdio>

std::string GuidToText(const GUID& g)
{
    // 32 digits, 4 dashes and 2 braces make 38 characters, plus the terminating null.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of count hexadecimal digits at text[at], or -1.
long long HexValue(std::string_view text, size_t at, int count)
{
    // The callers ask for at most 8 digits, so the largest value, 4294967295, fits and -1 stays
    // free to mark a bad digit. The digits 1F give 1 * 16 + 15 = 31. The range is not checked
    // here; the caller must have tested the length.
    long long value = 0;
    for (int i = 0; i < count; ++i) {
        int digit = HexDigit(text[at + i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

bool ParseGuidText(std::string_view text, GUID* guid)
{
    // The length is tested first, which keeps the fixed indexes here and below inside the text.
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-') {
        return false;
    }
    GUID parsed{};
    long long part = HexValue(text, 1, 8);
    if (part < 0) return false;
    parsed.Data1 = static_cast<std::uint32_t>(part);
    if ((part = HexValue(text, 10, 4)) < 0) return false;
    parsed.Data2 = static_cast<std::uint16_t>(part);
    if ((part = HexValue(text, 15, 4)) < 0) return false;
    parsed.Data3 = static_cast<std::uint16_t>(part);
    // Each byte takes two characters; the step from 22 to 25 skips the dash at 24.
    static constexpr size_t kByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if ((part = HexValue(text, kByteAt[i], 2)) < 0) return false;
        parsed.Data4[i] = static_cast<std::uint8_t>(part);
    }
    *guid = parsed;
    return true;
}

HRESULT CoCreateGuid(GUID* guid)
{
    if (guid == nullptr) return E_INVALIDARG;
    const QUuid made = QUuid::createUuid();
    guid->Data1 = made.data1;
    guid->Data2 = made.data2;
    guid->Data3 = made.data3;
    for (int i = 0; i < 8; ++i) guid->Data4[i] = made.data4[i];
    return S_OK;
}
