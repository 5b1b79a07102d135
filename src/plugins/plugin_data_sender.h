#pragma once
// The sending side of the plug-in data channel: one thread per send connects to the peer's plug-in
// data port, names the plug-in in the 40-byte block and, unless the peer answers "NODLL", writes the
// set's image and closes. The outcome goes to the connected window as WM_PLUGIN_SEND_RESULT, whose
// handler raises OnSendDataResult on the plug-in's site.
#include "plugins/module_site_host.h"
#include "platform/win_types.h"

#include <string>

// wParam: the PluginSendResult, which the handler reads (the thread keeps it); lParam: 0. Sent, so
// the thread waits until the window has handled it.
constexpr UINT WM_PLUGIN_SEND_RESULT = WM_USER + 199;

struct PluginSendResult {
    std::string clsidText;  // the site is found again by it: a job never holds the site itself
    std::string address;
    std::string key;
    long result;
};

class PluginDataSender : public PluginSendJobs {
public:
    // messengerPort: the messenger's port in network order, as the network manager holds it.
    void SetMessengerPort(DWORD messengerPort) { m_messengerPort = messengerPort; }
    void StartSendJob(CTKModuleSite& site, const std::string& dottedAddress, const std::string& key,
                      std::unique_ptr<CByteBuffer> image) override;

private:
    DWORD m_messengerPort = 0;
};

// The window that hears the outcomes; null (before it goes) loses the outcomes of running sends.
void ConnectPluginSendResults(HWND receiver);
