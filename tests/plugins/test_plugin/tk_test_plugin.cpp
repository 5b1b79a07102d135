// A plug-in library for the tests, built against the plug-in interfaces alone. It holds two plug-in
// classes, A and B, and writes what happens to them, one line each, to the file named by the
// environment variable TOVIK_TEST_PLUGIN_LOG: "A Init", "A Uninit", "A event <number> <arguments>",
// "A took <key> from <TK_Sender>", "A made a data set". On OnDataReceived it takes the arrived set
// when its key starts with "take"; for "take-count-<key>" it also takes every untaken set of that key
// and writes "A counted <n> <key>". When TOVIK_TEST_PLUGIN_SEND_TO holds a "|"-separated address list,
// A sends a set with the key "take-hello" there from its Init. Compile definitions make the broken variants the tests need:
// TK_TEST_PLUGIN_ABI (another interface version), TK_TEST_PLUGIN_NO_CLASS_LIST (an export missing),
// TK_TEST_PLUGIN_CRASH (dies while the program reads its classes), TK_TEST_PLUGIN_THROW (B's Init
// throws). A also logs the root object's events (root_sink.h).
#include "plugin_api/tk_com_class_factory.h"
#include "plugin_api/tk_plugin.h"
#include "menu_items.h"
#include "plugin_texts.h"
#include "root_sink.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#ifndef TK_TEST_PLUGIN_ABI
#define TK_TEST_PLUGIN_ABI TK_PLUGIN_ABI_VERSION
#endif

namespace {

constexpr CLSID kClassA = {0x5A1E0001, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A}};
constexpr CLSID kClassB = {0x5A1E0002, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B}};

std::atomic<int> g_liveObjects{0};

void Log(const std::string& line)
{
    const char* path = std::getenv("TOVIK_TEST_PLUGIN_LOG");
    if (path == nullptr) return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

// The tests' texts are ASCII; anything else is written as '?'.
// Counts the library's live objects for DllCanUnloadNow.
template <class... Interfaces>
class Counted : public DispatchObject<Interfaces...> {
public:
    Counted() { ++g_liveObjects; }
    ~Counted() override { --g_liveObjects; }
};

class TestPlugin;

// Hears the site's events for its plug-in.
class EventSink : public Counted<IDispatch> {
public:
    EventSink(std::string tag, ITKModuleSite* site) : m_tag(std::move(tag)), m_site(site) {}
    HRESULT Invoke(DISPID id, const IID&, std::uint32_t, std::uint16_t, DISPPARAMS* params, VARIANT* result,
                   void*, std::uint32_t*) override
    {
        std::string line = m_tag + " event " + std::to_string(id);
        for (std::uint32_t i = params->cArgs; i-- > 0;) {
            const VARIANT& arg = params->rgvarg[i];
            line += " " + (arg.vt == VT_BSTR ? Narrow(arg.bstrVal) : std::to_string(arg.lVal));
        }
        Log(line);
        if (id == TK_OnDataReceived && params->cArgs == 1 &&
            Narrow(params->rgvarg[0].bstrVal).rfind("take", 0) == 0) {
            IDispatch* data = nullptr;
            if (m_site->GetData(params->rgvarg[0].bstrVal, VARIANT_TRUE, &data) == S_OK && data != nullptr) {
                BSTR key = Wide("TK_Sender");
                BSTR sender = nullptr;
                static_cast<ITKData*>(data)->GetString(key, &sender);
                Log(m_tag + " took " + Narrow(params->rgvarg[0].bstrVal) + " from " + Narrow(sender));
                SysFreeString(sender);
                SysFreeString(key);
                data->Release();
                CountUntaken(Narrow(params->rgvarg[0].bstrVal));
            }
        }
        if (result != nullptr) {
            result->vt = VT_I4;
            result->lVal = 0;
        }
        return S_OK;
    }

protected:
    // What the site still holds of a key, for the tests that bound it.
    void CountUntaken(const std::string& taken)
    {
        const std::string prefix = "take-count-";
        if (taken.rfind(prefix, 0) != 0) return;
        const std::string counted = taken.substr(prefix.size());
        BSTR key = Wide(counted);
        int count = 0;
        for (IDispatch* data = nullptr; m_site->GetData(key, VARIANT_TRUE, &data) == S_OK && data != nullptr;
             data = nullptr) {
            data->Release();
            ++count;
        }
        SysFreeString(key);
        Log(m_tag + " counted " + std::to_string(count) + " " + counted);
    }

    void* InterfaceFor(const IID& iid) override
    {
        const bool offered = iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__ITKModuleSiteEvents;
        return offered ? static_cast<IDispatch*>(this) : nullptr;
    }

private:
    std::string m_tag;
    ITKModuleSite* m_site;  // the plug-in holds the site while the sink is connected
};

class TestPlugin : public Counted<ITKPlugin> {
public:
    explicit TestPlugin(std::string tag) : m_tag(std::move(tag)) {}
    HRESULT GetProgID(BSTR* text) override
    {
        *text = Wide("TovikTest.Plugin" + m_tag);
        return S_OK;
    }
    HRESULT GetName(BSTR* text) override
    {
        *text = Wide("Test plug-in " + m_tag);
        return S_OK;
    }
    HRESULT GetDescription(BSTR* text) override
    {
        *text = Wide("Records what it hears");
        return S_OK;
    }
    HRESULT GetAuthor(BSTR* text) override
    {
        *text = Wide("Tovik tests");
        return S_OK;
    }
    HRESULT GetSite(IDispatch** site) override
    {
        *site = m_site;
        if (m_site != nullptr) m_site->AddRef();
        return S_OK;
    }
    HRESULT Init(IDispatch* site) override
    {
        Log(m_tag + " Init");
#ifdef TK_TEST_PLUGIN_THROW
        if (m_tag == "B") throw std::runtime_error("Init failed");
#endif
        if (site == nullptr ||
            site->QueryInterface(IID_ITKModuleSite, reinterpret_cast<void**>(&m_site)) != S_OK) {
            return E_FAIL;
        }
        IConnectionPointContainer* container = nullptr;
        if (site->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)) ==
            S_OK) {
            if (container->FindConnectionPoint(DIID__ITKModuleSiteEvents, &m_point) == S_OK) {
                auto* sink = new EventSink(m_tag, m_site);
                m_point->Advise(sink, &m_cookie);
                sink->Release();
            }
            container->Release();
        }
        if (m_tag == "A") ConnectRootSink(m_site, Log);
        // The program's classes are reachable through its CoCreateInstance.
        ITKData* data = nullptr;
        if (CoCreateInstance(CLSID_TKData, nullptr, CLSCTX_INPROC_SERVER, IID_ITKData,
                             reinterpret_cast<void**>(&data)) == S_OK) {
            Log(m_tag + " made a data set");
            const char* sendTo = std::getenv("TOVIK_TEST_PLUGIN_SEND_TO");
            if (m_tag == "A" && sendTo != nullptr) {
                BSTR key = Wide("TK_Key");
                BSTR value = Wide("take-hello");
                BSTR addresses = Wide(sendTo);
                data->SetString(key, value);
                Log(m_tag + " send " + std::to_string(m_site->SendData(addresses, data)));
                SysFreeString(addresses);
                SysFreeString(value);
                SysFreeString(key);
            }
            data->Release();
        }
        if (m_tag == "A") AddTestMenuItems(m_tag, Log);
        return S_OK;
    }
    HRESULT Uninit() override
    {
        Log(m_tag + " Uninit");
        if (m_tag == "A") DisconnectRootSink();
        if (m_tag == "A") RemoveTestMenuItems();
        if (m_point != nullptr) {
            m_point->Unadvise(m_cookie);
            m_point->Release();
            m_point = nullptr;
        }
        if (m_site != nullptr) {
            m_site->Release();
            m_site = nullptr;
        }
        return S_OK;
    }
    HRESULT ShowSettings() override
    {
        Log(m_tag + " ShowSettings");
        return S_OK;
    }

protected:
    void* InterfaceFor(const IID& iid) override
    {
        const bool offered = iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKPlugin;
        return offered ? static_cast<ITKPlugin*>(this) : nullptr;
    }

private:
    std::string m_tag;
    ITKModuleSite* m_site = nullptr;
    IConnectionPoint* m_point = nullptr;
    std::uintptr_t m_cookie = 0;
};

template <const char* Tag>
class TaggedPlugin : public TestPlugin {
public:
    TaggedPlugin() : TestPlugin(Tag) {}
};
constexpr char kTagA[] = "A";
constexpr char kTagB[] = "B";

}  // namespace

TK_PLUGIN_EXPORT std::uint32_t DllGetPluginAbiVersion()
{
    return TK_TEST_PLUGIN_ABI;
}

TK_PLUGIN_EXPORT HRESULT DllRegisterServer()
{
#ifdef TK_TEST_PLUGIN_CRASH
    std::abort();
#endif
    return S_OK;
}

#ifndef TK_TEST_PLUGIN_NO_CLASS_LIST
TK_PLUGIN_EXPORT const char* DllGetPluginClsids()
{
    return " {5A1E0001-0000-4000-8000-00000000000A} | {5A1E0002-0000-4000-8000-00000000000B}|";
}
#endif

TK_PLUGIN_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** factory)
{
    *factory = nullptr;
    IClassFactory* made = nullptr;
    if (IsEqualGUID(clsid, kClassA)) made = new ComClassFactory<TaggedPlugin<kTagA>>;
    if (IsEqualGUID(clsid, kClassB)) made = new ComClassFactory<TaggedPlugin<kTagB>>;
    if (made == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
    HRESULT hr = made->QueryInterface(iid, factory);
    made->Release();
    return hr;
}

TK_PLUGIN_EXPORT HRESULT DllCanUnloadNow()
{
    return g_liveObjects == 0 ? S_OK : S_FALSE;
}
