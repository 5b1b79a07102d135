/*
 * Connects one plug-in with the program: it sends the plug-in's data sets to other hosts, queues
 * the sets that arrive for it and raises its events. An outgoing set is stamped, serialized once
 * and handed to the host's send jobs as one copy per address. An arriving set is queued by
 * AppendReceivedData, fetched by key through GetData, which at most marks it as taken, and removed
 * later by PurgeReceivedData or DropReceived. The queue owns one reference to each set in it, so
 * whatever removes an entry must also release that reference.
 */
#include "plugins/tk_module_site.h"

#include "common/byte_buffer.h"
#include "common/ip_address_text.h"
#include "common/string_helpers.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugins/data_object_stream.h"
#include "plugins/module_site_host.h"

#include <algorithm>
#include <memory>

namespace {

constexpr char kNoPluginsVersion[] = "2.4";

// The pieces of the "|"-separated list, trimmed of white space, empty ones dropped.
std::vector<std::string> SplitAddresses(const std::string& list)
{
    std::vector<std::string> addresses;
    size_t start = 0;
    // The bound includes the list's size, so the piece after a trailing "|" is looked at and
    // dropped as empty. For "a|b" the pieces start at 0 and 2; the next start, 4, is past the size
    // of 3 and ends the loop.
    while (start <= list.size()) {
        size_t end = list.find('|', start);
        if (end == std::string::npos) end = list.size();
        const std::string_view piece = TrimWhiteSpace(std::string_view(list).substr(start, end - start));
        if (!piece.empty()) addresses.emplace_back(piece);
        start = end + 1;
    }
    return addresses;
}

}  // namespace

CTKModuleSite::CTKModuleSite(std::string clsidText, ModuleSiteHost* host)
    : m_clsidText(std::move(clsidText)), m_host(host)
{
}

CTKModuleSite::~CTKModuleSite()
{
    PurgeReceivedData(TRUE);
}

void* CTKModuleSite::InterfaceFor(const IID& iid)
{
    // IUnknown is answered through the same base each time, as COM compares IUnknown pointers to
    // tell whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKModuleSite) {
        return static_cast<ITKModuleSite*>(this);
    }
    if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
    return nullptr;
}

HRESULT CTKModuleSite::EnumConnectionPoints(void** points)
{
    if (points != nullptr) *points = nullptr;
    return E_NOTIMPL;
}

HRESULT CTKModuleSite::FindConnectionPoint(const IID& iid, IConnectionPoint** point)
{
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    if (iid != DIID__ITKModuleSiteEvents) return CONNECT_E_NOCONNECTION;
    // The point is a member of the site, not an object of its own; the reference taken here
    // belongs to the caller, who has to release it.
    m_events.AddRef();
    *point = &m_events;
    return S_OK;
}

HRESULT CTKModuleSite::SendData(BSTR addresses, IDispatch* data)
{
    // A pointer that is not a data set is refused rather than called blindly.
    ComPtr<ITKData> set;
    if (data == nullptr || FAILED(data->QueryInterface(IID_ITKData, set.OutVoid())) || !set)
        return E_INVALIDARG;
    const std::vector<std::string> targets = SplitAddresses(BstrToGbk(addresses));
    // Both entries must be set before the set is serialized below, or the image sent would lack
    // them. Without a host the sender is an empty text.
    set->SetString(ScopedBstr("TK_Sender"), ScopedBstr(m_host != nullptr ? m_host->OwnAddress() : ""));
    set->SetString(ScopedBstr("TK_ModuleClsID"), ScopedBstr(m_clsidText));
    CByteBuffer image;
    CDataObjectStream(set.Get()).Serialize(&image, TRUE);
    ScopedBstr keyText;
    set->GetString(ScopedBstr("TK_Key"), keyText.Out());
    const std::string key = keyText.Gbk();

    const auto versions = m_host != nullptr ? m_host->BuddyVersions() : std::map<std::string, std::string>{};
    if (targets.size() == 1) {
        // One address is looked up by its value, so any spelling of it finds the buddy.
        const auto found = versions.find(FormatIpAddress(ParseIpAddress(targets[0].c_str())));
        if (found != versions.end() && found->second == kNoPluginsVersion) {
            FireOnSendDataResult(targets[0].c_str(), key.c_str(), kPluginSendPeerLacksPlugin);
            return S_FALSE;
        }
        Send(targets[0], key, image);
        return S_OK;
    }
    // An empty list also gets here and answers S_OK with nothing sent. Addresses are looked up as
    // written, and one that is not in the map is sent to like a current peer.
    for (const std::string& address : targets) {
        const auto found = versions.find(address);
        if (found != versions.end() && found->second == kNoPluginsVersion) {
            FireOnSendDataResult(address.c_str(), key.c_str(), kPluginSendPeerLacksPlugin);
        } else {
            Send(address, key, image);
        }
    }
    return S_OK;
}

void CTKModuleSite::Send(const std::string& address, const std::string& key, const CByteBuffer& image)
{
    PluginSendJobs* jobs = m_host != nullptr ? m_host->SendJobs() : nullptr;
    // Each job takes ownership of its buffer, while the caller's image serves several addresses,
    // so every job needs a copy. A failed copy is reported to the plug-in just like a missing
    // connection.
    auto copy = std::make_unique<CByteBuffer>();
    if (jobs == nullptr || copy->Append(image.GetData(), image.GetLength()) != image.GetLength()) {
        FireOnSendDataResult(address.c_str(), key.c_str(), kPluginSendNoConnection);
        return;
    }
    jobs->StartSendJob(*this, address, key, std::move(copy));
}

// Finds the first untaken entry of the key in queue order. With two sets queued under one key,
// taking calls give the first, then the second, then S_FALSE; a call that does not take gives the
// same set again next time.
HRESULT CTKModuleSite::GetData(BSTR key, VARIANT_BOOL take, IDispatch** data)
{
    if (data == nullptr) return E_INVALIDARG;
    *data = nullptr;
    const std::string wanted = BstrToGbk(key);
    for (Received& entry : m_received) {
        if (entry.taken || entry.key != wanted) continue;
        // Gives the caller a reference of its own; the queue keeps its reference, even for a taken
        // set, until the entry is purged.
        HRESULT hr = entry.data->QueryInterface(IID_ITKData, reinterpret_cast<void**>(data));
        if (FAILED(hr)) return hr;
        if (take == VARIANT_TRUE) entry.taken = true;
        return S_OK;
    }
    return S_FALSE;
}

HRESULT CTKModuleSite::GetRoot(IDispatch** root)
{
    if (root == nullptr) return E_INVALIDARG;
    *root = m_host != nullptr ? m_host->Root() : nullptr;
    // The host's pointer is passed on, so the caller's reference is added here. Without a host the
    // answer is S_OK with a null root.
    if (*root != nullptr) (*root)->AddRef();
    return S_OK;
}

std::uint64_t CTKModuleSite::AppendReceivedData(const std::string& key, ITKData* data, DWORD sender,
                                                std::size_t bytes)
{
    // Numbers are shared by all sites, so the oldest set of all plug-ins is the lowest.
    static std::uint64_t lastNumber = 0;
    if (data == nullptr) return 0;
    data->AddRef();
    // The number is raised before use, so the first set gets 1 and the 0 answered for a null set
    // is never a valid number.
    m_received.push_back({key, data, false, sender, bytes, ++lastNumber});
    return lastNumber;
}

// The pointers in the result carry no reference of their own: they hold only as long as the queue
// keeps the entries.
std::vector<CTKModuleSite::HeldData> CTKModuleSite::UntakenData() const
{
    std::vector<HeldData> held;
    for (const Received& entry : m_received) {
        if (!entry.taken) held.push_back({entry.key, entry.data, entry.sender, entry.bytes, entry.number});
    }
    return held;
}

void CTKModuleSite::DropReceived(std::uint64_t number)
{
    for (auto entry = m_received.begin(); entry != m_received.end(); ++entry) {
        if (entry->taken || entry->number != number) continue;
        ITKData* data = entry->data;
        m_received.erase(entry);
        // Releasing may destroy the set and run its code, so the entry has already left the queue
        // by then. The erase also made the iterator invalid, hence the return right after.
        data->Release();
        return;
    }
}

void CTKModuleSite::BringForward(std::uint64_t number)
{
    for (auto entry = m_received.begin(); entry != m_received.end(); ++entry) {
        if (entry->taken || entry->number != number) continue;
        // Moves one entry to the front and keeps the order of the rest: a, b, c with c chosen
        // becomes c, a, b. From then on the queue is no longer strictly oldest first, but the
        // numbers still tell the age.
        std::rotate(m_received.begin(), entry, entry + 1);
        return;
    }
}

void CTKModuleSite::PurgeReceivedData(BOOL all)
{
    std::vector<ITKData*> gone;
    // Runs from the back, so that erasing an entry does not shift those still to be looked at. The
    // sets are released only after the loop, when the queue is complete again.
    for (size_t i = m_received.size(); i-- > 0;) {
        if (!all && !m_received[i].taken) continue;
        gone.push_back(m_received[i].data);
        m_received.erase(m_received.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (ITKData* data : gone)
        data->Release();
}

long CTKModuleSite::FireOnDataReceived(const char* key)
{
    std::vector<VARIANT> arguments{GbkVariant(key)};
    long result = m_events.Fire(TK_OnDataReceived, arguments);
    // The texts were allocated for this call and still belong to it after the sinks have run, so
    // they are freed here.
    for (VARIANT& v : arguments)
        VariantClear(&v);
    return result;
}

long CTKModuleSite::FireOnViewData(const char* key, const char* button)
{
    std::vector<VARIANT> arguments{GbkVariant(key), GbkVariant(button)};
    long result = m_events.Fire(TK_OnViewData, arguments);
    for (VARIANT& v : arguments)
        VariantClear(&v);
    return result;
}

long CTKModuleSite::FireOnSendDataResult(const char* address, const char* key, long result)
{
    VARIANT code;
    VariantInit(&code);
    code.vt = VT_I4;
    code.lVal = static_cast<std::int32_t>(result);
    std::vector<VARIANT> arguments{GbkVariant(address), GbkVariant(key), code};
    long answer = m_events.Fire(TK_OnSendDataResult, arguments);
    for (VARIANT& v : arguments)
        VariantClear(&v);
    return answer;
}
