#pragma once
// Texts between the test plug-in's logs and the program's wide texts; the tests' own texts are ASCII.
#include "plugin_api/tk_com_values.h"

#include <string>

// Anything beyond ASCII is logged as '?'.
inline std::string Narrow(BSTR text)
{
    std::string out;
    for (std::uint32_t i = 0; i < SysStringLen(text); ++i)
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

inline BSTR Wide(const std::string& ascii)
{
    const std::u16string wide(ascii.begin(), ascii.end());
    return SysAllocStringLen(wide.data(), static_cast<std::uint32_t>(wide.size()));
}
