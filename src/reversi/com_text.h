#pragma once
// Texts across the plug-in boundary: QString to and from the wide texts (BSTR) of the interfaces.
#include "plugin_api/tk_com_values.h"

#include <QString>

#include <memory>

struct BstrFree {
    void operator()(OLECHAR* text) const { SysFreeString(text); }
};
// A wide text that frees itself.
using OwnedBstr = std::unique_ptr<OLECHAR, BstrFree>;

inline OwnedBstr ToBstr(const QString& text)
{
    return OwnedBstr(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()),
                                       static_cast<std::uint32_t>(text.size())));
}

// A copy for the caller to free (the out-texts of the interfaces).
inline BSTR NewBstr(const QString& text)
{
    return ToBstr(text).release();
}

inline QString FromBstr(BSTR text)
{
    if (text == nullptr) return {};
    return QString::fromUtf16(text, static_cast<qsizetype>(SysStringLen(text)));
}
