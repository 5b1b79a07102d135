#pragma once
// The class factory of a class T with a default constructor: it makes a T (which starts with one
// reference) and hands out the asked interface of it.
#include "plugin_api/tk_com_object.h"

template <class T>
class ComClassFactory : public ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        T* made = new T;
        HRESULT hr = made->QueryInterface(iid, object);
        made->Release();
        return hr;
    }
    HRESULT LockServer(std::int32_t) override { return S_OK; }

protected:
    void* InterfaceFor(const IID& iid) override
    {
        return iid == IID_IUnknown || iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    }
};
