#pragma once
// Asking an object of the program for one of its interfaces.
#include "plugin_api/tk_com_interfaces.h"

// The interface (one reference, the caller's), or null when the object is null or lacks it.
template <class Interface>
Interface* QueryAs(IUnknown* object, const IID& iid)
{
    void* asked = nullptr;
    if (object == nullptr || FAILED(object->QueryInterface(iid, &asked))) return nullptr;
    return static_cast<Interface*>(asked);
}
