/*
 * Serves plug-ins the program's shared objects and raises the program-wide events. Shared objects,
 * the configuration set among them, are created by CachedObject on first request and kept until
 * the root goes, so all plug-ins work on the same instances. The event methods pack their values
 * into variants and pass them to Fire, which calls the sinks and then frees the arguments.
 * FireBeforeRecvMsg additionally collects a verdict from each sink through a shared cell.
 */
#include "plugins/tk_root.h"

#include "common/byte_buffer.h"
#include "net/buddy_view_port.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugins/data_object_stream.h"

#include <string_view>

namespace {

constexpr char kVersion[] = "2.5a";

VARIANT LongVariant(long number)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    // VT_I4 holds 32 bits, while long may be wider on some platforms, so the number is narrowed
    // explicitly.
    value.lVal = static_cast<std::int32_t>(number);
    return value;
}

}  // namespace

CTKRoot::CTKRoot() = default;

CTKRoot::~CTKRoot()
{
    // Each cache holds the one reference that CachedObject obtained; those never asked for are
    // still null.
    for (IUnknown* cached : {m_tools, m_calendar, m_clientObjects, m_menu, m_config}) {
        if (cached != nullptr) cached->Release();
    }
}

void* CTKRoot::InterfaceFor(const IID& iid)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKRoot) return static_cast<ITKRoot*>(this);
    if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
    return nullptr;
}

HRESULT CTKRoot::EnumConnectionPoints(void** points)
{
    if (points != nullptr) *points = nullptr;
    return E_NOTIMPL;
}

HRESULT CTKRoot::FindConnectionPoint(const IID& iid, IConnectionPoint** point)
{
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    if (iid != DIID__ITKRootEvents) return CONNECT_E_NOCONNECTION;
    m_events.AddRef();
    *point = &m_events;
    return S_OK;
}

// Returns a borrowed pointer: the reference stays with the cache, and callers that hand the object
// out must add one. A failure leaves the cache null, so the next call tries again.
IUnknown* CTKRoot::CachedObject(IUnknown*& cache, const CLSID& clsid, const IID& iid)
{
    if (cache == nullptr) {
        ComPtr<IUnknown> made;
        if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                       IID_IUnknown, made.OutVoid())) &&
            made) {
            void* wanted = nullptr;
            // The reference from this query is the one the cache keeps; the one from the creation
            // ends with the local pointer.
            if (SUCCEEDED(made->QueryInterface(iid, &wanted))) cache = static_cast<IUnknown*>(wanted);
        }
    }
    return cache;
}

HRESULT CTKRoot::GetObject(BSTR name, IDispatch** object)
{
    // The cache is held by reference, so CachedObject fills the root's own member through the
    // table and not a copy of it.
    struct Named {
        std::string_view name;
        IUnknown*& cache;
        const CLSID& clsid;
        const IID& iid;
    };
    const Named table[] = {
        {"Tovik.ClientObjects", m_clientObjects, CLSID_TKClientObjects, IID_ITKClientObjects},
        {"Tovik.Menu", m_menu, CLSID_TKMenu, IID_ITKMenu},
        {"Tovik.Calendar", m_calendar, CLSID_TKCalendar, IID_ITKCalendar},
        {"Tovik.Tools", m_tools, CLSID_TKTools, IID_ITKTools},
    };
    const std::string wanted = BstrToGbk(name);
    for (const Named& entry : table) {
        if (entry.name != wanted) continue;
        // Checked only once a name has matched, so an unknown name answers S_OK even with a null
        // pointer.
        if (object == nullptr) return E_INVALIDARG;
        IUnknown* cached = CachedObject(entry.cache, entry.clsid, entry.iid);
        if (cached == nullptr) return E_FAIL;
        return cached->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(object));
    }
    // Another name is no error: the plug-in simply gets nothing.
    return S_OK;
}

HRESULT CTKRoot::GetVersion(BSTR* version)
{
    if (version == nullptr) return E_INVALIDARG;
    *version = GbkToBstr(kVersion);
    return S_OK;
}

ITKData* CTKRoot::ConfigData()
{
    // The cast is valid because the cache was filled by a query for IID_ITKData; the IID and the
    // type here must change together.
    return static_cast<ITKData*>(CachedObject(m_config, CLSID_TKData, IID_ITKData));
}

HRESULT CTKRoot::GetConfigData(IDispatch** data)
{
    if (data == nullptr) return E_INVALIDARG;
    ITKData* config = ConfigData();
    if (config == nullptr) return E_FAIL;
    // Hands out the shared set itself, not a copy: what one plug-in changes is seen by the others
    // and is written by WriteConfigImage.
    return config->QueryInterface(IID_ITKData, reinterpret_cast<void**>(data));
}

void CTKRoot::ReadConfigImage(CByteBuffer& image)
{
    // With no stored image there is nothing to read, and the set is not even created until
    // something asks for it.
    if (image.GetLength() == 0) return;
    CDataObjectStream(ConfigData()).Serialize(&image, FALSE);
}

void CTKRoot::WriteConfigImage(CByteBuffer& image)
{
    CDataObjectStream(ConfigData()).Serialize(&image, TRUE);
}

// Takes the arguments by value and clears them after the last sink, so callers build them and need
// not free them. Clearing a by-reference argument leaves the variable it points to alone.
long CTKRoot::Fire(DISPID id, std::vector<VARIANT> arguments, const std::function<void()>& beforeEach,
                   const std::function<void()>& afterEach)
{
    const long result = m_events.Fire(id, arguments, beforeEach, afterEach);
    for (VARIANT& argument : arguments)
        VariantClear(&argument);
    return result;
}

long CTKRoot::FireUser(DISPID id, const std::vector<std::string>& user)
{
    // Every host that comes or goes passes here: without a sink its texts are not converted for nobody.
    if (m_events.SinkCount() == 0) return E_FAIL;  // what firing to no sink answers
    std::vector<VARIANT> arguments;
    // Sinks get eight arguments whatever the vector's size: with six texts the last two are empty
    // strings, and texts beyond the eighth are ignored.
    for (size_t i = 0; i < 8; ++i)
        arguments.push_back(GbkVariant(i < user.size() ? user[i].c_str() : ""));
    return Fire(id, std::move(arguments));
}

long CTKRoot::FireOnUserEnter(const std::vector<std::string>& user)
{
    return FireUser(TK_OnUserEnter, user);
}

long CTKRoot::FireOnUserExit(const std::vector<std::string>& user)
{
    return FireUser(TK_OnUserExit, user);
}

long CTKRoot::FireOnSkinChange(long frame, long font, long background1, long background2)
{
    return Fire(TK_OnSkinChange,
                {LongVariant(frame), LongVariant(font), LongVariant(background1), LongVariant(background2)});
}

long CTKRoot::FireOnFolderBarChange(long oldIndex, long newIndex)
{
    return Fire(TK_OnFolderBarChange, {LongVariant(oldIndex), LongVariant(newIndex)});
}

long CTKRoot::FireBeforeRecvMsg(const PluginReceivedText& message, long* verdict)
{
    // Without a sink every message would pay for its texts' conversions to nobody.
    if (m_events.SinkCount() == 0) {
        if (verdict != nullptr) *verdict = TK_RecvAsUsual;
        return E_FAIL;  // what firing to no sink answers
    }
    // The cell lives here for the whole call; a 64-bit address does not fit a long, so the sinks get
    // it as a by-reference argument.
    std::int32_t cell = 0;
    // Kept apart from the cell, which is reset before each sink; without that reset a sink that
    // writes nothing would seem to repeat the answer of the one before it.
    std::int32_t combined = TK_RecvAsUsual;
    VARIANT cellArgument;
    VariantInit(&cellArgument);
    cellArgument.vt = VT_BYREF | VT_I4;
    cellArgument.plVal = &cell;
    const long result = Fire(
        TK_BeforeRecvMsg,
        {GbkVariant(message.displayName.c_str()), GbkVariant(message.hostName.c_str()),
         GbkVariant(message.groupName.c_str()), GbkVariant(message.dottedAddress.c_str()),
         GbkVariant(message.identity.c_str()), GbkVariant(message.text.c_str()),
         GbkVariant(message.fontTag.c_str()), cellArgument},
        [&cell] { cell = 0; },
        [&cell, &combined] {
            // Cells of 1, 0 and 2 combine to 2, since a 0 leaves the earlier choice in place. Once
            // a sink has chosen to drop the message, no later cell changes that.
            if (cell == TK_RecvDrop)
                combined = TK_RecvDrop;
            else if (combined != TK_RecvDrop && cell != 0)
                combined = cell;
        });
    // The return value is only the last sink's call result; the combined decision leaves through
    // this pointer, which may be null.
    if (verdict != nullptr) *verdict = combined;
    return result;
}
