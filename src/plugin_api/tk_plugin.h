#pragma once
// What a plug-in compiles against: the interfaces it implements (ITKPlugin) and those it is handed
// (ITKModuleSite, ITKData, ITKDataCollection), the exports the program looks for in its shared
// library, and the one function of the program it may call, CoCreateInstance.
//
// A plug-in is a shared library ("*.so") in the data folder's "Plugins" folder exporting, with C
// linkage, the five functions below. The program refuses a library whose DllGetPluginAbiVersion
// answers anything but TK_PLUGIN_ABI_VERSION.
#include "plugin_api/tk_com_values.h"

// Raised whenever a type or a table of this folder changes in a way that old plug-ins would misread.
constexpr std::uint32_t TK_PLUGIN_ABI_VERSION = 1;

class ITKData;

// A plug-in object. Slots 7 to 14; the program ignores every result. It frees each text it receives.
class ITKPlugin : public IDispatch {
public:
    virtual HRESULT GetProgID(BSTR* progId) = 0;
    virtual HRESULT GetName(BSTR* name) = 0;
    virtual HRESULT GetDescription(BSTR* text) = 0;
    virtual HRESULT GetAuthor(BSTR* text) = 0;
    virtual HRESULT GetSite(IDispatch** site) = 0;
    // Once, right after creation, with the plug-in's ITKModuleSite; a plug-in that keeps the site
    // takes a reference of its own. A paused plug-in is never given one.
    virtual HRESULT Init(IDispatch* site) = 0;
    // Before the program lets the plug-in go, paused plug-ins too.
    virtual HRESULT Uninit() = 0;
    virtual HRESULT ShowSettings() = 0;
};

// The plug-in's link to the program. Its events come through the connection point
// DIID__ITKModuleSiteEvents (see TKModuleSiteEvent).
class ITKModuleSite : public IDispatch {
public:
    // Sends the set (an ITKData pointer) to the same plug-in on each address of the "|"-separated
    // list; every outcome arrives as the event OnSendDataResult.
    virtual HRESULT SendData(BSTR addresses, IDispatch* data) = 0;
    // The oldest received set with exactly this key not yet taken (S_OK), or null and S_FALSE.
    // take VARIANT_TRUE marks it taken, so it is not given again.
    virtual HRESULT GetData(BSTR key, VARIANT_BOOL take, IDispatch** data) = 0;
    virtual HRESULT GetRoot(IDispatch** root) = 0;
};

// The events of a module site, invoked on a sink's IDispatch by these numbers; each returns a long.
enum TKModuleSiteEvent : DISPID {
    TK_OnDataReceived = 1,   // (BSTR key)
    TK_OnViewData = 2,       // (BSTR key, BSTR button)
    TK_OnSendDataResult = 3  // (BSTR address, BSTR key, long result): 0 sent, -1 failed, -2 no
                             // connection, -3 error during the exchange, -4 the peer lacks the plug-in
};

// A set of keyed, typed values. Keys compare exactly; a Set replaces what the key held, of any type,
// and a Get of another type answers S_FALSE.
class ITKData : public IDispatch {
public:
    virtual HRESULT SetLong(BSTR key, std::int32_t value) = 0;
    virtual HRESULT GetLong(BSTR key, std::int32_t* value) = 0;
    virtual HRESULT SetString(BSTR key, BSTR value) = 0;
    virtual HRESULT GetString(BSTR key, BSTR* value) = 0;
    virtual HRESULT SetDouble(BSTR key, double value) = 0;
    virtual HRESULT GetDouble(BSTR key, double* value) = 0;
    virtual HRESULT SetBytes(BSTR key, std::uint8_t* data, std::int32_t length) = 0;
    virtual HRESULT GetBytesLength(BSTR key, std::int32_t* length) = 0;
    virtual HRESULT GetBytes(BSTR key, std::uint8_t* buffer, std::int32_t size) = 0;
    virtual HRESULT SetData(BSTR key, IDispatch* data) = 0;
    virtual HRESULT GetData(BSTR key, IDispatch** data) = 0;
    virtual HRESULT SetObject(BSTR key, IDispatch* object) = 0;
    virtual HRESULT GetObject(BSTR key, IDispatch** object) = 0;
    virtual HRESULT SetCollection(BSTR key, IDispatch* collection) = 0;
    virtual HRESULT GetCollection(BSTR key, IDispatch** collection) = 0;
    virtual HRESULT ToXML(BSTR* xml) = 0;
    virtual HRESULT FromXML(BSTR xml) = 0;
    virtual HRESULT GetCount(std::int32_t* count) = 0;
    // The index-th key and a copy of its value, both the caller's to free.
    virtual HRESULT GetItemAt(std::int32_t index, BSTR* key, VARIANT* value) = 0;
    virtual HRESULT RemoveItem(BSTR key, VARIANT_BOOL* removed) = 0;
};

// An ordered list of sets, from index 0.
class ITKDataCollection : public IDispatch {
public:
    virtual HRESULT Item(std::int32_t index, IDispatch** data) = 0;
    virtual HRESULT GetCount(std::int32_t* count) = 0;
    virtual HRESULT Add(IDispatch* data) = 0;
    virtual HRESULT Remove(std::int32_t index) = 0;
    virtual HRESULT ToXML(BSTR* xml) = 0;
    virtual HRESULT FromXML(BSTR xml) = 0;
};

constexpr IID IID_ITKPlugin = {0x16036251, 0x4675, 0x43DB, {0xA5, 0x00, 0x66, 0x9B, 0xB0, 0x07, 0xA5, 0x18}};
constexpr IID IID_ITKModuleSite = {
    0x0A362156, 0xC813, 0x4F07, {0xA8, 0x09, 0x0D, 0xD9, 0xA9, 0x17, 0xB8, 0xE6}};
constexpr IID DIID__ITKModuleSiteEvents = {
    0xD48F8738, 0x92DB, 0x4CEB, {0xB3, 0x67, 0x8C, 0x5E, 0x1B, 0x1A, 0xB6, 0x32}};
constexpr IID IID_ITKData = {0x6971785D, 0x30F9, 0x4646, {0xA5, 0xE2, 0x25, 0xBA, 0xCF, 0x35, 0x09, 0x55}};
constexpr IID IID_ITKDataCollection = {
    0xB4A4052F, 0x38E6, 0x4883, {0xAB, 0xEA, 0xA1, 0x1F, 0x4A, 0x62, 0x43, 0x2B}};
constexpr CLSID CLSID_TKData = {0xC4AB3843, 0x3548, 0x4E73, {0xB9, 0x9D, 0x62, 0x0D, 0xF0, 0x75, 0xBB, 0x32}};
constexpr CLSID CLSID_TKDataCollection = {
    0xB76352A6, 0x61E3, 0x481A, {0xA2, 0x19, 0x9B, 0x50, 0xDA, 0xB4, 0x7F, 0x80}};

#define TK_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// The program's one exported function: creates an object of the program's classes (CLSID_TKData,
// CLSID_TKDataCollection) or of a plug-in's. outer must be null. The plug-in's library resolves it
// against the program when the program loads it.
extern "C" HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, std::uint32_t context,
                                    const IID& iid, void** object);

// The exports of a plug-in library, by these names:
// - DllGetPluginAbiVersion: TK_PLUGIN_ABI_VERSION, as the plug-in was compiled.
// - DllRegisterServer: called at every start before the class list is read; its result is ignored.
// - DllGetPluginClsids: the plug-in classes as "{8-4-4-4-12}" texts separated by "|", valid until the
//   program has copied it (before it asks anything else); never freed by the program.
// - DllGetClassObject: the class factory of one listed class (IID_IClassFactory).
// - DllCanUnloadNow: S_OK when no object of the library is alive.
using TKDllGetPluginAbiVersion = std::uint32_t (*)();
using TKDllRegisterServer = HRESULT (*)();
using TKDllGetPluginClsids = const char* (*)();
using TKDllGetClassObject = HRESULT (*)(const CLSID& clsid, const IID& iid, void** factory);
using TKDllCanUnloadNow = HRESULT (*)();
