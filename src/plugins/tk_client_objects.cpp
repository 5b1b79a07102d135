/*
 * Hands out the menu through a cached pointer, created on first demand.
 */
#include "plugins/tk_client_objects.h"

#include "platform/com_text.h"

void* CTKClientObjects::InterfaceFor(const IID& iid)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKClientObjects)
        return static_cast<ITKClientObjects*>(this);
    return nullptr;
}

HRESULT CTKClientObjects::GetObject(BSTR name, IDispatch** object)
{
    // The name is tested before the pointer, so an unknown name with a null object still gives
    // S_OK.
    if (BstrToGbk(name) != "TKCMenu") return S_OK;
    if (object == nullptr) return E_INVALIDARG;
    if (!m_menu) {
        ComPtr<ITKMenu> made;
        if (CoCreateInstance(CLSID_TKMenu, nullptr, CLSCTX_ALL, IID_ITKMenu, made.OutVoid()) != S_OK || !made)
            return E_FAIL;
        // Kept only after success, so a failed creation is tried again on the next call.
        m_menu = made;
    }
    return m_menu->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(object));
}
