#pragma once
// GBK (as GB18030) <-> UTF-8 at the program's edges: file names, Qt and the terminal.
#include <QString>

#include <string>
#include <string_view>

// Characters that cannot be converted become '?'; conversion never fails outright.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);
// True when text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8Text(std::string_view text);

QString GbkToQString(std::string_view gbk);
std::string QStringToGbk(const QString& text);

// True when byte c opens a double-byte GBK character.
constexpr bool IsGbkLeadByte(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}
