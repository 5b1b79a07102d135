#pragma once
// Connections that peers hold open to this program, charged to the peer's address by class in one
// ledger (net/source_ledger.h), shared by the threads that serve them. A connection that makes way
// for a newcomer is told to stop through its stop function, called under the store's lock: it must
// only ask (set a flag), never wait for the connection.
#include "net/source_ledger.h"
#include "platform/win_types.h"

#include <functional>
#include <map>
#include <mutex>

class HeldConnections {
public:
    explicit HeldConnections(SourceBounds bounds) : m_ledger(bounds) {}

    // Room for a connection from address, or 0 when it is refused; the connections that made way for
    // it have been told to stop.
    SourceLedger::Item Hold(DWORD address, SourceClass sourceClass, std::function<void()> stop);
    // The connection ended (or stopped).
    void Release(SourceLedger::Item item);
    // What was refused or made way since the last call.
    SourceDrops TakeDrops();
    std::size_t Held();

private:
    std::mutex m_mutex;
    SourceLedger m_ledger;
    std::map<SourceLedger::Item, std::function<void()>> m_stops;
    SourceLedger::Item m_last = 0;
};

// Holds a connection's room for as long as it lives (none when refused).
class HeldConnection {
public:
    HeldConnection(HeldConnections& store, DWORD address, SourceClass sourceClass, std::function<void()> stop)
        : m_store(store), m_item(store.Hold(address, sourceClass, std::move(stop)))
    {
    }
    ~HeldConnection()
    {
        if (m_item != 0) m_store.Release(m_item);
    }
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;
    bool Held() const { return m_item != 0; }

private:
    HeldConnections& m_store;
    SourceLedger::Item m_item;
};
