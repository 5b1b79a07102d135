#pragma once
// A running plug-in's link to the program, handed to it in Init. Through it the plug-in sends data
// sets to the same plug-in on other hosts and takes the sets that arrived for it; it hears three
// events through its one connection point (DIID__ITKModuleSiteEvents): a set arrived, a button of
// the notice of a set was pressed, a send ended.
//
// The received-data queue keeps every arrived set, oldest first, with its key and whether the plug-in
// has taken it; taken sets leave when the program purges them, untaken ones stay until the site goes.
#include "platform/com_connection_point.h"
#include "platform/win_types.h"
#include "plugin_api/tk_com_object.h"
#include "plugin_api/tk_plugin.h"

#include <string>
#include <vector>

class CByteBuffer;
class ModuleSiteHost;

class CTKModuleSite : public DispatchObject<ITKModuleSite, IConnectionPointContainer> {
public:
    // host must outlive the site's use by the program; null stands for a host without network.
    CTKModuleSite(std::string clsidText, ModuleSiteHost* host);

    // Adds TK_Sender and TK_ModuleClsID to the caller's set (they stay there), then sends its image
    // to each address of the "|"-separated list. A known peer of version "2.4" has no plug-ins: its
    // address gets OnSendDataResult -4 at once; when it was the only address the answer is S_FALSE.
    HRESULT SendData(BSTR addresses, IDispatch* data) override;
    HRESULT GetData(BSTR key, VARIANT_BOOL take, IDispatch** data) override;
    HRESULT GetRoot(IDispatch** root) override;
    HRESULT EnumConnectionPoints(void** points) override;
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override;

    // The program's side.
    const std::string& ClsidText() const { return m_clsidText; }
    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    // Queues an arrived set (with a reference of the queue's own) as untaken.
    void AppendReceivedData(const std::string& key, ITKData* data);
    // Drops the taken entries, or every entry when all is TRUE.
    void PurgeReceivedData(BOOL all);
    size_t ReceivedCount() const { return m_received.size(); }
    // Each raises the event on every connected sink and answers the last sink's result, E_FAIL when
    // no sink is connected.
    long FireOnDataReceived(const char* key);
    long FireOnViewData(const char* key, const char* button);
    long FireOnSendDataResult(const char* address, const char* key, long result);

protected:
    ~CTKModuleSite() override;
    void* InterfaceFor(const IID& iid) override;

private:
    struct Received {
        std::string key;
        ITKData* data;
        bool taken;
    };
    void Send(const std::string& address, const std::string& key, const CByteBuffer& image);

    std::vector<Received> m_received;
    std::string m_name;
    const std::string m_clsidText;
    ModuleSiteHost* m_host;
    ComConnectionPoint m_events{this, DIID__ITKModuleSiteEvents};
};
