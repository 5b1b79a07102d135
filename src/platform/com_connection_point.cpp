/*
 * Keeps a list of event sinks, each paired with a cookie, and calls them when an event is fired.
 * Advise stores one reference for each sink, which Unadvise or the destructor gives back, while
 * references to the point itself are counted by its owner. The mutex guards the list and the
 * cookie counter but is not held while a sink is invoked, so a handler can connect or disconnect
 * without a deadlock.
 */
#include "platform/com_connection_point.h"

#include <algorithm>

ComConnectionPoint::~ComConnectionPoint()
{
    for (auto& sink : m_sinks)
        sink.second->Release();
}

HRESULT ComConnectionPoint::QueryInterface(const IID& iid, void** object)
{
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT ComConnectionPoint::GetConnectionInterface(IID* iid)
{
    if (iid == nullptr) return E_POINTER;
    *iid = m_events;
    return S_OK;
}

HRESULT ComConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    if (container == nullptr) return E_POINTER;
    // The caller receives a reference of its own and must release it.
    m_owner->AddRef();
    *container = m_owner;
    return S_OK;
}

HRESULT ComConnectionPoint::Advise(IUnknown* sink, std::uintptr_t* cookie)
{
    if (sink == nullptr || cookie == nullptr) return E_POINTER;
    *cookie = 0;
    // Asks for the event interface first and for plain IDispatch second. The reference that
    // QueryInterface adds is the one the list keeps, so no AddRef follows.
    IDispatch* dispatch = nullptr;
    if (FAILED(sink->QueryInterface(m_events, reinterpret_cast<void**>(&dispatch))) || dispatch == nullptr) {
        if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) ||
            dispatch == nullptr) {
            return CONNECT_E_CANNOTCONNECT;
        }
    }
    std::lock_guard lock(m_mutex);
    *cookie = m_nextCookie++;
    m_sinks.emplace_back(*cookie, dispatch);
    return S_OK;
}

HRESULT ComConnectionPoint::Unadvise(std::uintptr_t cookie)
{
    IDispatch* gone = nullptr;
    {
        std::lock_guard lock(m_mutex);
        auto found = std::find_if(m_sinks.begin(), m_sinks.end(),
                                  [cookie](const auto& s) { return s.first == cookie; });
        if (found == m_sinks.end()) return CONNECT_E_NOCONNECTION;
        gone = found->second;
        m_sinks.erase(found);
    }
    // Released after the lock is gone, since a last Release may run the sink's destructor, and
    // that could call back into this point.
    gone->Release();
    return S_OK;
}

HRESULT ComConnectionPoint::EnumConnections(void** connections)
{
    if (connections != nullptr) *connections = nullptr;
    return E_NOTIMPL;
}

size_t ComConnectionPoint::SinkCount() const
{
    std::lock_guard lock(m_mutex);
    return m_sinks.size();
}

long ComConnectionPoint::Fire(DISPID id, std::vector<VARIANT>& arguments, const std::function<void()>& beforeEach,
                              const std::function<void()>& afterEach)
{
    // A sink may disconnect (or connect another) while it handles the event: call a held copy.
    std::vector<IDispatch*> sinks;
    {
        std::lock_guard lock(m_mutex);
        for (auto& sink : m_sinks) {
            // The extra reference keeps a sink alive if it is disconnected during the round. Such
            // a sink is still called this time, and one connected meanwhile waits for the next
            // event.
            sink.second->AddRef();
            sinks.push_back(sink.second);
        }
    }
    // IDispatch takes its arguments last first: a, b, c are passed as c, b, a.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    long result = E_FAIL;
    for (IDispatch* sink : sinks) {
        DISPPARAMS params{reversed.data(), nullptr, static_cast<std::uint32_t>(reversed.size()), 0};
        VARIANT answer;
        VariantInit(&answer);
        if (beforeEach) beforeEach();
        try {
            if (SUCCEEDED(
                    sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &answer, nullptr, nullptr))) {
                // A sink that succeeds without a VT_I4 answer counts as 0, and one that fails
                // leaves the earlier result. Answers of 5, then a failure, give 5; 5, then an
                // empty answer, give 0.
                result = answer.vt == VT_I4 ? answer.lVal : 0;
            }
        } catch (...) {
            // A plug-in's failure is its own; the other sinks still hear the event.
        }
        // Runs after a failed or throwing sink too, so each beforeEach call has its partner.
        if (afterEach) afterEach();
        VariantClear(&answer);
        sink->Release();
    }
    return result;
}
