/*
 * Turns plug-in calls into calls of shared helpers: a method checks its out pointer, converts any
 * BSTR arguments to GBK bytes and returns the helper's text as a new BSTR.
 */
#include "plugins/tk_tools.h"

#include "common/md5.h"
#include "common/pinyin.h"
#include "common/program_launch.h"
#include "platform/com_guid.h"
#include "platform/com_text.h"

// All three ids yield the same pointer. The cast to ITKTools comes before the conversion to void*,
// so the address is that of the interface and not merely of the object.
void* CTKTools::InterfaceFor(const IID& iid)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKTools) return static_cast<ITKTools*>(this);
    return nullptr;
}

HRESULT CTKTools::NewGuid(BSTR* text)
{
    if (text == nullptr) return E_INVALIDARG;
    GUID guid{};
    // On failure the caller still receives a text, an empty one, along with S_FALSE.
    if (CoCreateGuid(&guid) != S_OK) {
        *text = GbkToBstr("");
        return S_FALSE;
    }
    *text = GbkToBstr(GuidToText(guid));
    return S_OK;
}

HRESULT CTKTools::RunProgram(BSTR program, BSTR parameters, BSTR* error)
{
    if (error == nullptr) return E_INVALIDARG;
    // The reminders' runner: an argument list and no shell, whatever the texts hold.
    *error = GbkToBstr(RunProgramOrCommand(BstrToGbk(program), BstrToGbk(parameters)));
    return S_OK;
}

HRESULT CTKTools::GetPinyin(BSTR text, std::int32_t flags, BSTR* result)
{
    if (result == nullptr) return E_INVALIDARG;
    *result = GbkToBstr(ConvertToPinyinForPlugins(BstrToGbk(text), flags));
    return S_OK;
}

HRESULT CTKTools::Md5(BSTR text, BSTR* hex)
{
    if (hex == nullptr) return E_INVALIDARG;
    const std::string gbk = BstrToGbk(text);
    *hex = GbkToBstr(CMd5().HexDigest(gbk.c_str()));
    return S_OK;
}
