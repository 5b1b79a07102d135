#pragma once
// The client objects ("Tovik.ClientObjects", made by the root): hands out the menu object by the name
// "TKCMenu", one menu object for the life of this object.
#include "platform/com_ptr.h"
#include "plugin_api/tk_com_object.h"
#include "plugin_api/tk_object_model.h"

class CTKClientObjects : public DispatchObject<ITKClientObjects> {
public:
    CTKClientObjects() = default;

    // "TKCMenu" (exact case): the menu's IDispatch, made on the first call; E_FAIL when it cannot be
    // made. Any other name: S_OK with object untouched.
    HRESULT GetObject(BSTR name, IDispatch** object) override;

protected:
    void* InterfaceFor(const IID& iid) override;

private:
    ComPtr<ITKMenu> m_menu;
};
