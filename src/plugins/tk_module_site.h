#pragma once
// A running plug-in's link to the program, handed to it in Init. Through it the plug-in sends data
// sets to the same plug-in on other hosts and takes the sets that arrived for it; it hears three
// events through its one connection point (DIID__ITKModuleSiteEvents): a set arrived, a button of
// the notice of a set was pressed, a send ended.
//
// The received-data queue keeps every arrived set, oldest first, with its key and whether the plug-in
// has taken it; taken sets leave when the program purges them, untaken ones stay until the program
// drops them (untaken_data_bounds.h) or the site goes.
#include "platform/com_connection_point.h"
#include "platform/win_types.h"
#include "plugin_api/tk_com_object.h"
#include "plugin_api/tk_plugin.h"

#include <cstddef>
#include <cstdint>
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
    // An untaken set in the queue: who sent it (IPv4, network order), what it holds (bytes) and its
    // number, which grows with every set queued on any site.
    struct HeldData {
        std::string key;
        ITKData* data;
        DWORD sender;
        std::size_t bytes;
        std::uint64_t number;
    };
    // Queues an arrived set (with a reference of the queue's own) as untaken; answers its number.
    std::uint64_t AppendReceivedData(const std::string& key, ITKData* data, DWORD sender = 0,
                                     std::size_t bytes = 0);
    std::vector<HeldData> UntakenData() const;
    // Takes the untaken set of that number out of the queue.
    void DropReceived(std::uint64_t number);
    // Moves the untaken set of that number before the others, so that GetData of its key finds it.
    void BringForward(std::uint64_t number);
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
        DWORD sender;
        std::size_t bytes;
        std::uint64_t number;
    };
    void Send(const std::string& address, const std::string& key, const CByteBuffer& image);

    std::vector<Received> m_received;
    std::string m_name;
    const std::string m_clsidText;
    ModuleSiteHost* m_host;
    ComConnectionPoint m_events{this, DIID__ITKModuleSiteEvents};
};
