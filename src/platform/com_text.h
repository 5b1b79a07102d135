#pragma once
// The program's GBK texts as the wide texts (BSTR) of the plug-in interfaces, and back.
#include "plugin_api/tk_com_values.h"

#include <QString>

#include <string>
#include <string_view>

// A fresh BSTR the caller frees; null only when the memory cannot be had.
BSTR GbkToBstr(std::string_view gbk);
// Null gives the empty text; characters GBK cannot hold become '?'.
std::string BstrToGbk(BSTR text);
// The same between Qt's texts and BSTRs, for the program's edges that speak Unicode.
BSTR QStringToBstr(const QString& text);
QString BstrToQString(BSTR text);

// A VT_BSTR value holding a fresh copy of the text (a null text is empty); VariantClear frees it.
VARIANT GbkVariant(const char* gbk);

// Owns one BSTR for the length of a call.
class ScopedBstr {
public:
    explicit ScopedBstr(std::string_view gbk) : m_text(GbkToBstr(gbk)) {}
    ScopedBstr() = default;
    ~ScopedBstr() { SysFreeString(m_text); }
    ScopedBstr(const ScopedBstr&) = delete;
    ScopedBstr& operator=(const ScopedBstr&) = delete;
    operator BSTR() const { return m_text; }
    // For an out argument: frees what is held and gives the place to fill.
    BSTR* Out()
    {
        SysFreeString(m_text);
        m_text = nullptr;
        return &m_text;
    }
    std::string Gbk() const { return BstrToGbk(m_text); }
    QString Text() const { return BstrToQString(m_text); }
    static ScopedBstr FromText(const QString& text) { return ScopedBstr(QStringToBstr(text)); }

private:
    explicit ScopedBstr(BSTR made) : m_text(made) {}

    BSTR m_text = nullptr;
};
