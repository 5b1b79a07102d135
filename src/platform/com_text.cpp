#include "platform/com_text.h"

#include "platform/text_encoding.h"

BSTR GbkToBstr(std::string_view gbk)
{
    QString wide = GbkToQString(gbk);
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.utf16()),
                             static_cast<std::uint32_t>(wide.size()));
}

std::string BstrToGbk(BSTR text)
{
    if (text == nullptr) return {};
    return QStringToGbk(QString::fromUtf16(text, static_cast<qsizetype>(SysStringLen(text))));
}

VARIANT GbkVariant(const char* gbk)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = GbkToBstr(gbk != nullptr ? gbk : "");
    return value;
}
