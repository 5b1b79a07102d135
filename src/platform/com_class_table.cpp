#include "platform/com_class_table.h"

#include "platform/com_guid.h"
#include "platform/com_ptr.h"
#include "platform/plugin_module.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct ClassTable {
    std::mutex mutex;
    std::map<std::string, ComPtr<IClassFactory>> factories;        // by class id text
    std::map<std::string, std::string> moduleClasses;              // class id text -> library path
    std::map<std::string, std::unique_ptr<PluginModule>> modules;  // by library path
};

ClassTable& Table()
{
    static ClassTable table;
    return table;
}

// The factory of the class with a reference for the caller, or null with the reason. A library that
// cannot be opened has said why in the log when the plug-in list read it.
IClassFactory* FindFactory(const CLSID& clsid, HRESULT* failure)
{
    ClassTable& table = Table();
    const std::string id = GuidToText(clsid);
    std::unique_lock lock(table.mutex);
    if (auto own = table.factories.find(id); own != table.factories.end()) {
        return ComPtr<IClassFactory>(own->second).Detach();
    }
    auto listed = table.moduleClasses.find(id);
    if (listed == table.moduleClasses.end()) {
        *failure = REGDB_E_CLASSNOTREG;
        return nullptr;
    }
    std::unique_ptr<PluginModule>& module = table.modules[listed->second];
    if (!module) module = std::make_unique<PluginModule>();
    if (!module->IsOpen() && !module->Open(listed->second)) {
        *failure = CLASS_E_CLASSNOTAVAILABLE;
        return nullptr;
    }
    TKDllGetClassObject getClassObject = module->getClassObject;
    lock.unlock();
    // The library's own code runs without the table's lock: it may create objects in turn.
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || factory == nullptr) {
        *failure = FAILED(hr) ? hr : E_FAIL;
        return nullptr;
    }
    return factory;
}

}  // namespace

void RegisterClassObject(const CLSID& clsid, IClassFactory* factory)
{
    if (factory == nullptr) return;
    ComPtr<IClassFactory> old = ComPtr<IClassFactory>::Share(factory);
    {
        std::lock_guard lock(Table().mutex);
        std::swap(Table().factories[GuidToText(clsid)], old);
    }
    // The factory replaced is released outside the lock.
}

void RevokeClassObject(const CLSID& clsid)
{
    ComPtr<IClassFactory> old;
    {
        std::lock_guard lock(Table().mutex);
        auto found = Table().factories.find(GuidToText(clsid));
        if (found == Table().factories.end()) return;
        old = std::move(found->second);
        Table().factories.erase(found);
    }
}

void RegisterModuleClass(const CLSID& clsid, const std::string& path)
{
    std::lock_guard lock(Table().mutex);
    Table().moduleClasses[GuidToText(clsid)] = path;
}

void ForgetModuleClasses()
{
    std::map<std::string, std::unique_ptr<PluginModule>> modules;
    {
        std::lock_guard lock(Table().mutex);
        Table().moduleClasses.clear();
        modules.swap(Table().modules);
    }
    // Outside the lock: the libraries' own code runs. A library with live objects is never closed,
    // since its code may still be called.
    static auto* const keptOpen = new std::vector<std::unique_ptr<PluginModule>>;  // never closed
    for (auto& entry : modules) {
        if (entry.second->IsOpen() && entry.second->canUnloadNow() != S_OK)
            keptOpen->push_back(std::move(entry.second));
    }
}

extern "C" __attribute__((visibility("default"))) HRESULT CoCreateInstance(const CLSID& clsid,
                                                                           IUnknown* outer,
                                                                           std::uint32_t /*context*/,
                                                                           const IID& iid, void** object)
{
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    HRESULT failure = E_FAIL;
    IClassFactory* factory = FindFactory(clsid, &failure);
    if (factory == nullptr) return failure;
    HRESULT hr = factory->CreateInstance(nullptr, iid, object);
    factory->Release();
    if (SUCCEEDED(hr) && *object == nullptr) hr = E_FAIL;
    return hr;
}
