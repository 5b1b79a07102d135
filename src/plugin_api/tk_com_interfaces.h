#pragma once
// The reference-counted interfaces. Each is an abstract class of pure virtual methods only, without a
// virtual destructor, so an object is a pointer to a table of function pointers in declaration order
// (IUnknown's three, then IDispatch's four, then the interface's own): the layout that both sides of
// the plug-in boundary agree on.
#include "plugin_api/tk_com_types.h"

class IUnknown {
public:
    // *object gets the asked interface with a reference added, or null and E_NOINTERFACE.
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    // Frees the object when the last reference goes.
    virtual ULONG Release() = 0;
};

// Late-bound calls by number. The program's objects have no type information and know no member
// names; events reach a plug-in's sink through Invoke with the event's number.
class IDispatch : public IUnknown {
public:
    virtual HRESULT GetTypeInfoCount(std::uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(std::uint32_t index, std::uint32_t locale, void** typeInfo) = 0;
    virtual HRESULT GetIDsOfNames(const IID& iid, OLECHAR** names, std::uint32_t count, std::uint32_t locale,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, const IID& iid, std::uint32_t locale, std::uint16_t flags,
                           DISPPARAMS* params, VARIANT* result, void* exceptionInfo,
                           std::uint32_t* argumentError) = 0;
};

class IConnectionPointContainer;

// One outgoing interface of an object: sinks connect with Advise and get a cookie for Unadvise.
class IConnectionPoint : public IUnknown {
public:
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT Advise(IUnknown* sink, std::uintptr_t* cookie) = 0;
    virtual HRESULT Unadvise(std::uintptr_t cookie) = 0;
    // Not offered: answers E_NOTIMPL.
    virtual HRESULT EnumConnections(void** connections) = 0;
};

class IConnectionPointContainer : public IUnknown {
public:
    // Not offered: answers E_NOTIMPL.
    virtual HRESULT EnumConnectionPoints(void** points) = 0;
    virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) = 0;
};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    virtual HRESULT LockServer(std::int32_t lock) = 0;
};

constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
constexpr IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
constexpr IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Class contexts of CoCreateInstance; everything here runs in process.
constexpr std::uint32_t CLSCTX_INPROC_SERVER = 0x1;
constexpr std::uint32_t CLSCTX_INPROC_HANDLER = 0x2;
constexpr std::uint32_t CLSCTX_LOCAL_SERVER = 0x4;
constexpr std::uint32_t CLSCTX_ALL = 0x17;
