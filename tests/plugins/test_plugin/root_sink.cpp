/*
 * Connects one sink to the root object's event source and turns each event that arrives there into
 * a log line, a verdict and, for some messages, a reply. ConnectRootSink gets the root from the
 * site, asks it for its calling interface and its connection points, and leaves the connection in
 * g_point and g_cookie. Events then arrive in RootSink::Invoke, which reads the environment anew
 * for each verdict or greeting, so a changed setting counts from the next message.
 * DisconnectRootSink uses the same two globals, so it has to run after the connect and before the
 * plug-in gives up the library.
 */
#include "root_sink.h"

#include "plugin_texts.h"

#include "plugin_api/tk_com_object.h"
#include "plugin_api/tk_object_model.h"

#include <cstdlib>
#include <string>

namespace {

class RootSink : public DispatchObject<IDispatch> {
public:
    // The sink takes no reference on root; it relies on the root outliving the connection.
    RootSink(RootSinkLog log, ITKRoot* root) : m_log(log), m_root(root) {}
    HRESULT Invoke(DISPID id, const IID&, std::uint32_t, std::uint16_t, DISPPARAMS* params, VARIANT* result, void*,
                   std::uint32_t*) override
    {
        std::string line = "root event " + std::to_string(id);
        std::string text;  // the message text of BeforeRecvMsg, the sixth argument
        // Dispatch arguments are stored last first, so counting down logs them in their declared
        // order.
        for (std::uint32_t i = params->cArgs; i-- > 0;) {
            VARIANT& arg = params->rgvarg[i];
            if (arg.vt == VT_BSTR) {
                line += " " + Narrow(arg.bstrVal);
                // With eight arguments the sixth sits at index 2, since 8 - 2 = 6. The verdict
                // cell is judged by the text met so far, so this one has to be read before the
                // cell.
                if (params->cArgs - i == 6) text = Narrow(arg.bstrVal);
            } else if (arg.vt == (VT_BYREF | VT_I4)) {
                line += " cell " + std::to_string(*arg.plVal);
                *arg.plVal = Verdict(text);
            } else {
                line += " " + std::to_string(arg.lVal);
            }
        }
        m_log(line);
        // Only with exactly eight arguments is index 4 the fourth declared one, the sender's
        // address.
        if (id == TK_BeforeRecvMsg && params->cArgs == 8 && text.rfind("greet", 0) == 0)
            Greet(params->rgvarg[4].bstrVal);
        if (result != nullptr) {
            result->vt = VT_I4;
            result->lVal = 0;
        }
        return S_OK;
    }

protected:
    void* InterfaceFor(const IID& iid) override
    {
        // Events come through Invoke, so the event interface is answered with the plain IDispatch
        // pointer.
        const bool offered = iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__ITKRootEvents;
        return offered ? static_cast<IDispatch*>(this) : nullptr;
    }

private:
    // With TOVIK_TEST_PLUGIN_GREET set: logs what the root says of this host and of the sender
    // ("root me <name> <host> <address> <MAC> <port>", "root user <host name>") and sends the sender
    // that text ("root sent <result>").
    void Greet(BSTR address)
    {
        const char* greeting = std::getenv("TOVIK_TEST_PLUGIN_GREET");
        if (greeting == nullptr) return;
        BSTR name = nullptr, host = nullptr, ip = nullptr, mac = nullptr;
        std::int32_t port = 0;
        if (m_root->GetMyInfo(&name, &host, &ip, &mac, &port) == S_OK)
            m_log("root me " + Narrow(name) + " " + Narrow(host) + " " + Narrow(ip) + " " + Narrow(mac) + " " +
                  std::to_string(port));
        // The texts are freed whether or not GetMyInfo succeeded, which is why they start as null.
        for (BSTR text : {name, host, ip, mac})
            SysFreeString(text);
        IDispatch* user = nullptr;
        if (m_root->GetUser(address, &user) == S_OK && user != nullptr) {
            BSTR userHost = nullptr;
            static_cast<ITKBuddy*>(user)->GetHostName(&userHost);
            m_log("root user " + Narrow(userHost));
            SysFreeString(userHost);
            user->Release();
        }
        // Each char becomes one UTF-16 unit, so the greeting has to be ASCII.
        std::u16string wide(greeting, greeting + std::char_traits<char>::length(greeting));
        BSTR text = SysAllocStringLen(wide.data(), static_cast<std::uint32_t>(wide.size()));
        BSTR files = SysAllocStringLen(u"", 0);
        m_log("root sent " + std::to_string(m_root->SendMsg(address, text, files)));
        SysFreeString(files);
        SysFreeString(text);
    }

    // TOVIK_TEST_PLUGIN_VERDICT is "<verdict>" for every text or "<verdict>:<prefix>" for the texts
    // that start with prefix; 0 otherwise.
    static std::int32_t Verdict(const std::string& text)
    {
        const char* setting = std::getenv("TOVIK_TEST_PLUGIN_VERDICT");
        if (setting == nullptr) return 0;
        const std::string rule(setting);
        const size_t colon = rule.find(':');
        // With "2:ab" the text "abc" passes and gets 2, while "xab" gets 0. A plain "2" has no
        // colon and passes every text.
        if (colon != std::string::npos && text.rfind(rule.substr(colon + 1), 0) != 0) return 0;
        // atoi stops at the colon, so the whole rule can be handed over.
        return static_cast<std::int32_t>(std::atoi(rule.c_str()));
    }

    // The tests' texts are ASCII; anything else is written as '?'.

    RootSinkLog m_log;
    ITKRoot* m_root;  // the program's root lives for the whole run
};

// Null means not connected; the cookie has a meaning only while this is set.
IConnectionPoint* g_point = nullptr;
std::uintptr_t g_cookie = 0;

}  // namespace

void ConnectRootSink(ITKModuleSite* site, RootSinkLog log)
{
    IDispatch* root = nullptr;
    if (site == nullptr || site->GetRoot(&root) != S_OK || root == nullptr) return;
    ITKRoot* calls = nullptr;
    IConnectionPointContainer* container = nullptr;
    if (root->QueryInterface(IID_ITKRoot, reinterpret_cast<void**>(&calls)) == S_OK &&
        root->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)) == S_OK) {
        if (container->FindConnectionPoint(DIID__ITKRootEvents, &g_point) == S_OK) {
            auto* sink = new RootSink(log, calls);
            g_point->Advise(sink, &g_cookie);
            // Advise holds a reference of its own, so the sink now lives until Unadvise.
            sink->Release();
        }
        container->Release();
    }
    if (calls != nullptr) calls->Release();
    root->Release();
}

void DisconnectRootSink()
{
    // Makes a disconnect without a connection, or a second one, do nothing.
    if (g_point == nullptr) return;
    g_point->Unadvise(g_cookie);
    g_point->Release();
    g_point = nullptr;
}
