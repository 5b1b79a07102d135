// The library's exports: the program finds the plug-in class through them.
#include "plugin_api/tk_com_class_factory.h"
#include "reversi/pelorin_module.h"

TK_PLUGIN_EXPORT std::uint32_t DllGetPluginAbiVersion()
{
    return TK_PLUGIN_ABI_VERSION;
}

TK_PLUGIN_EXPORT HRESULT DllRegisterServer()
{
    return S_OK;
}

TK_PLUGIN_EXPORT const char* DllGetPluginClsids()
{
    // Static, so the returned pointer stays valid after the call. The text spells the same id as
    // CLSID_PelorinGameModule, which DllGetClassObject compares against; the two must change
    // together.
    static const char kClasses[] = "{c1c9fc9e-12cb-4e99-b213-f3eeb83eb96d}";
    return kClasses;
}

TK_PLUGIN_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** factory)
{
    if (factory == nullptr) return E_POINTER;
    *factory = nullptr;
    if (clsid != CLSID_PelorinGameModule) return CLASS_E_CLASSNOTAVAILABLE;
    auto* made = new ComClassFactory<CPelorinGameModule>;
    const HRESULT hr = made->QueryInterface(iid, factory);
    // Gives up the creator's reference: after a successful query the caller's reference keeps the
    // factory alive.
    made->Release();
    return hr;
}

TK_PLUGIN_EXPORT HRESULT DllCanUnloadNow()
{
    return CPelorinGameModule::LiveObjects() == 0 ? S_OK : S_FALSE;
}
