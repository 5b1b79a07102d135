#pragma once
// The menu object that plug-ins add their menu items through (ITKMenu). Every object works on the
// one table of plug-in menu items; plug-ins and the program's own objects create it through
// CoCreateInstance(CLSID_TKMenu).
#include "plugin_api/tk_com_object.h"
#include "plugin_api/tk_object_model.h"

class CTKMenu : public DispatchObject<ITKMenu> {
public:
    HRESULT AddItem(std::int32_t kind, BSTR anchor, IDispatch* callback, BSTR path, std::int32_t order,
                    std::int32_t* id) override;
    HRESULT RemoveItem(std::int32_t kind, std::int32_t id, IDispatch* callback) override;

protected:
    void* InterfaceFor(const IID& iid) override;
};

// Makes CTKMenu creatable through CoCreateInstance. Called once at start; calling it again changes nothing.
void RegisterMenuClass();
