#pragma once
// One outgoing event interface of an object: sinks connect with Advise, and the object raises an
// event by its number on every connected sink in order of connection. A sink that fails or throws is
// passed over; the next sink is still called.
#include "plugin_api/tk_com_values.h"

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class ComConnectionPoint : public IConnectionPoint {
public:
    // owner: the object that holds this point as a member and counts its references.
    ComConnectionPoint(IConnectionPointContainer* owner, const IID& events) : m_owner(owner), m_events(events)
    {
    }
    ~ComConnectionPoint();
    ComConnectionPoint(const ComConnectionPoint&) = delete;
    ComConnectionPoint& operator=(const ComConnectionPoint&) = delete;

    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override { return m_owner->AddRef(); }
    ULONG Release() override { return m_owner->Release(); }
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    // The sink must answer IDispatch (or the event interface's id); the point holds a reference.
    HRESULT Advise(IUnknown* sink, std::uintptr_t* cookie) override;
    HRESULT Unadvise(std::uintptr_t cookie) override;
    HRESULT EnumConnections(void** connections) override;

    // Invokes event id on every sink with the arguments in their order of declaration (the caller
    // keeps owning them). The answer is the long returned by the last sink that answered, E_FAIL
    // when none did. beforeEach and afterEach run around each sink's call, so a caller can read what
    // each sink wrote through a by-reference argument.
    long Fire(DISPID id, std::vector<VARIANT>& arguments, const std::function<void()>& beforeEach = {},
              const std::function<void()>& afterEach = {});
    size_t SinkCount() const;

private:
    IConnectionPointContainer* m_owner;
    IID m_events;
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::uintptr_t, IDispatch*>> m_sinks;
    std::uintptr_t m_nextCookie = 1;
};
