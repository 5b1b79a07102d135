/*
 * Converts between GBK strings, Qt strings and BSTRs, with QString as the middle step for GBK.
 * Lengths are passed along explicitly, so the conversions between QString and BSTR do not stop at
 * an embedded null.
 */
#include "platform/com_text.h"

#include "platform/text_encoding.h"

BSTR QStringToBstr(const QString& text)
{
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()),
                             static_cast<std::uint32_t>(text.size()));
}

QString BstrToQString(BSTR text)
{
    if (text == nullptr) return {};
    return QString::fromUtf16(text, static_cast<qsizetype>(SysStringLen(text)));
}

BSTR GbkToBstr(std::string_view gbk)
{
    return QStringToBstr(GbkToQString(gbk));
}

std::string BstrToGbk(BSTR text)
{
    return QStringToGbk(BstrToQString(text));
}

VARIANT GbkVariant(const char* gbk)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    // A string_view must not be built from a null pointer, hence the replacement.
    value.bstrVal = GbkToBstr(gbk != nullptr ? gbk : "");
    return value;
}
