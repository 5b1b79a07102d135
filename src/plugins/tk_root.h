#pragma once
// The program's root object, one for the whole run: plug-ins reach it through their module sites and
// get from it the program's other objects (cached, one of each name), snapshots of the known users,
// the configuration set that all plug-ins share and the settings keep, this host's identity, and the
// sends, the picker and the chat windows of the main window. Through its one connection point
// (DIID__ITKRootEvents) it tells plug-ins of buddies coming and going, skin colours, folder switches
// and received messages, on which they give a verdict.
#include "platform/com_connection_point.h"
#include "plugin_api/tk_com_object.h"
#include "plugin_api/tk_object_model.h"

#include <functional>
#include <string>
#include <vector>

class CByteBuffer;
class RootHost;
struct BuddyRecord;
struct PluginReceivedText;

class CTKRoot : public DispatchObject<ITKRoot, IConnectionPointContainer> {
public:
    CTKRoot();

    // The main window's side; null while there is none (the methods that need it answer S_FALSE).
    // host must stay valid until it is replaced.
    void SetHost(RootHost* host) { m_host = host; }

    HRESULT GetObject(BSTR name, IDispatch** object) override;
    HRESULT GetVersion(BSTR* version) override;
    HRESULT GetUsers(IDispatch** users) override;
    HRESULT GetUsersOfGroup(BSTR group, VARIANT_BOOL ownGroup, IDispatch** users) override;
    HRESULT GetUser(BSTR ip, IDispatch** user) override;
    HRESULT GetConfigData(IDispatch** data) override;
    HRESULT GetDataPath(BSTR* path) override;
    HRESULT SendMsg(BSTR addresses, BSTR text, BSTR files) override;
    HRESULT SelectUsers(BSTR title, BSTR preset, BSTR group, std::int32_t count, VARIANT_BOOL extendedOnly,
                        BSTR* result) override;
    HRESULT OpenChat(BSTR ip) override;
    HRESULT RefreshUsers() override;
    HRESULT GetMainWnd(std::uintptr_t* window) override;
    HRESULT GetMyInfo(BSTR* name, BSTR* host, BSTR* ip, BSTR* mac, std::int32_t* port) override;
    HRESULT EnumConnectionPoints(void** points) override;
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override;

    // The configuration set's byte image as the settings keep it: read into the set (created on
    // first use) when they load, written from it when they save.
    void ReadConfigImage(CByteBuffer& image);
    void WriteConfigImage(CByteBuffer& image);

    // The events. Each answers the last sink's result, E_FAIL when no sink answered; the program
    // ignores it. user: display name, nickname, host, login name, memo group, own group, dotted
    // address, MAC text.
    long FireOnUserEnter(const std::vector<std::string>& user);
    long FireOnUserExit(const std::vector<std::string>& user);
    long FireOnSkinChange(long frame, long font, long background1, long background2);
    long FireOnFolderBarChange(long oldIndex, long newIndex);
    // verdict: what the program does with the message, combined from every sink's cell: -1 from any
    // sink wins, otherwise the last one that is not 0; 0 when no sink set one.
    long FireBeforeRecvMsg(const PluginReceivedText& message, long* verdict);
    // Whether any sink listens: without one, nothing needs to be made for the events.
    bool HasEventSinks() const { return m_events.SinkCount() != 0; }

protected:
    ~CTKRoot() override;
    void* InterfaceFor(const IID& iid) override;

private:
    // The cached object of a class, created on first use; null when it cannot be made.
    IUnknown* CachedObject(IUnknown*& cache, const CLSID& clsid, const IID& iid);
    ITKData* ConfigData();
    long FireUser(DISPID id, const std::vector<std::string>& user);
    long Fire(DISPID id, std::vector<VARIANT> arguments, const std::function<void()>& beforeEach = {},
              const std::function<void()>& afterEach = {});
    // Fills users with a snapshot of every known user that wanted accepts: E_FAIL when an object
    // cannot be made.
    HRESULT CollectUsers(const std::function<bool(const BuddyRecord&)>& wanted, IDispatch** users);
    BuddyRecord* FindUser(const std::string& dottedAddress) const;

    IUnknown* m_config = nullptr;
    IUnknown* m_menu = nullptr;
    IUnknown* m_clientObjects = nullptr;
    IUnknown* m_calendar = nullptr;
    IUnknown* m_tools = nullptr;
    RootHost* m_host = nullptr;
    ComConnectionPoint m_events{this, DIID__ITKRootEvents};
};
