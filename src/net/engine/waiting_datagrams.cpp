/*
 * Each waiting datagram gets a rising item number, is charged in the ledger under it, and lies in
 * the queue of its source. The turn lists hold no datagrams, just addresses and source keys, and
 * taking one walks from class to address to port to the queue's front. A second map leads from
 * item back to source, so an eviction can find its datagram. Evictions leave the turn lists
 * untouched, so a source may stand there emptied until its turn comes.
 */
#include "net/engine/waiting_datagrams.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint64_t KeyOf(const sockaddr_in& from)
{
    HostId source;
    source.address = from.sin_addr.s_addr;
    source.port = from.sin_port;
    return HostKey(source);
}

}  // namespace

bool WaitingDatagrams::Add(const RecvBuffer& buffer, SourceClass sourceClass)
{
    const std::uint64_t key = KeyOf(buffer.from);
    const auto known = m_sources.find(key);
    // The key already stands in that class's turns, so a new class would charge the datagram apart
    // from the queue it joins.
    if (known != m_sources.end() && known->second.inTurn) sourceClass = known->second.sourceClass;
    Datagram datagram{++m_lastItem, buffer.from, std::string(buffer.data, static_cast<std::size_t>(buffer.count))};
    const SourceLedger::Admission admission =
        m_ledger.Charge(datagram.item, buffer.from.sin_addr.s_addr, sourceClass, CostOf(datagram));
    for (const SourceLedger::Item evicted : admission.evicted)
        PushOut(evicted);
    // Nobody is told: a datagram lost here is one the network could have lost, and its sender repeats.
    m_ledger.TakeDrops();
    // Returning before the map lookup below keeps a refused newcomer from leaving an entry that no
    // turn would ever clear.
    if (!admission.admitted) {
        ++m_dropped;
        return false;
    }
    Source& source = m_sources[key];
    source.sourceClass = sourceClass;
    m_sourceOfItem.emplace(datagram.item, key);
    source.datagrams.push_back(std::move(datagram));
    // A key stands in the turns once, however many datagrams wait: a port with fifty gets no more
    // turns than a port with one.
    if (source.inTurn) return true;
    source.inTurn = true;
    ClassTurns& turns = m_turns[static_cast<std::size_t>(sourceClass)];
    const DWORD address = buffer.from.sin_addr.s_addr;
    Address& ports = turns.addresses[address];
    ports.portsInTurn.push_back(key);
    if (!ports.inTurn) {
        ports.inTurn = true;
        turns.addressesInTurn.push_back(address);
    }
    return true;
}

bool WaitingDatagrams::HoldsFrom(const HostId& source) const
{
    const auto found = m_sources.find(HostKey(source));
    return found != m_sources.end() && !found->second.datagrams.empty();
}

bool WaitingDatagrams::TakeInto(RecvBuffer& buffer)
{
    Datagram datagram;
    bool taken = false;
    // A lower class is reached only when the higher ones yield nothing.
    for (std::size_t index = m_turns.size(); index-- > 0 && !taken;)
        taken = TakeFrom(m_turns[index], datagram);
    if (!taken) return false;
    m_ledger.Release(datagram.item);
    m_sourceOfItem.erase(datagram.item);
    buffer.from = datagram.from;
    buffer.fromLength = sizeof buffer.from;
    buffer.count = static_cast<int>(datagram.bytes.size());
    std::memcpy(buffer.data, datagram.bytes.data(), datagram.bytes.size());
    buffer.data[buffer.count] = '\0';
    return true;
}

bool WaitingDatagrams::TakeFrom(ClassTurns& turns, Datagram& taken)
{
    // With A's ports p and q holding two each and B holding one, the order is p1, B, q1, p2, q2.
    while (!turns.addressesInTurn.empty()) {
        const DWORD address = turns.addressesInTurn.front();
        turns.addressesInTurn.pop_front();
        const auto ports = turns.addresses.find(address);
        bool found = false;
        while (!found && !ports->second.portsInTurn.empty()) {
            const std::uint64_t key = ports->second.portsInTurn.front();
            ports->second.portsInTurn.pop_front();
            const auto source = m_sources.find(key);
            if (!source->second.datagrams.empty()) {
                taken = std::move(source->second.datagrams.front());
                source->second.datagrams.pop_front();
                found = true;
            }
            // Erasing the source also forgets its class, so its next datagram may come in under
            // another.
            if (source->second.datagrams.empty())
                m_sources.erase(source);
            else
                ports->second.portsInTurn.push_back(key);
        }
        if (ports->second.portsInTurn.empty())
            turns.addresses.erase(ports);
        else
            turns.addressesInTurn.push_back(address);
        if (found) return true;
    }
    return false;
}

void WaitingDatagrams::PushOut(SourceLedger::Item item)
{
    const auto owner = m_sourceOfItem.find(item);
    if (owner == m_sourceOfItem.end()) return;
    std::deque<Datagram>& datagrams = m_sources[owner->second].datagrams;
    m_sourceOfItem.erase(owner);
    // Items rise within a queue, which the binary search needs.
    const auto place = std::lower_bound(
        datagrams.begin(), datagrams.end(), item,
        [](const Datagram& datagram, SourceLedger::Item wanted) { return datagram.item < wanted; });
    if (place != datagrams.end() && place->item == item) datagrams.erase(place);
    ++m_dropped;
}
