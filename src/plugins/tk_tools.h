#pragma once
// The tools object plug-ins create ("Tovik.TKTools"): a new GUID text, running a program as a
// reminder runs one, the pinyin of a text and an MD5 digest. It keeps no state.
#include "plugin_api/tk_com_object.h"
#include "plugin_api/tk_object_model.h"

class CTKTools : public DispatchObject<ITKTools> {
public:
    CTKTools() = default;

    // "{8-4-4-4-12}" in upper-case hexadecimal digits.
    HRESULT NewGuid(BSTR* text) override;
    // error: the text the user would be shown, empty when the program started; S_OK either way.
    HRESULT RunProgram(BSTR program, BSTR parameters, BSTR* error) override;
    HRESULT GetPinyin(BSTR text, std::int32_t flags, BSTR* result) override;
    // The digest of the text's GBK bytes as 32 lower-case hexadecimal digits.
    HRESULT Md5(BSTR text, BSTR* hex) override;

protected:
    void* InterfaceFor(const IID& iid) override;
};
