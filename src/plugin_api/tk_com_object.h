#pragma once
// A base for reference-counted objects, of the program and of plug-ins alike. A class derives from
// ComObject (or, for dispatch interfaces, DispatchObject) with the interfaces it implements, and
// answers InterfaceFor with the right base pointer for each id it offers. An object starts with one
// reference, its maker's; the last Release deletes it.
#include "plugin_api/tk_com_interfaces.h"

#include <atomic>

template <class... Interfaces>
class ComObject : public Interfaces... {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        *object = InterfaceFor(iid);
        if (*object == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    // The interface of that id with no reference added, or null.
    virtual void* InterfaceFor(const IID& iid) = 0;

private:
    std::atomic<ULONG> m_references{1};
};

// Dispatch objects of this program are called through their tables (early binding): they carry no
// type information and know no member names.
template <class... Interfaces>
class DispatchObject : public ComObject<Interfaces...> {
public:
    HRESULT GetTypeInfoCount(std::uint32_t* count) override
    {
        if (count == nullptr) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, std::uint32_t, void** typeInfo) override
    {
        if (typeInfo != nullptr) *typeInfo = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(const IID&, OLECHAR**, std::uint32_t, std::uint32_t, DISPID*) override
    {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID, const IID&, std::uint32_t, std::uint16_t, DISPPARAMS*, VARIANT*, void*,
                   std::uint32_t*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
};
