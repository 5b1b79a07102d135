#include "net/engine/waiting_datagrams.h"

#include <algorithm>
#include <cstring>

bool WaitingDatagrams::Add(const RecvBuffer& buffer, SourceClass sourceClass)
{
    Datagram datagram{++m_lastItem, buffer.from,
                      std::string(buffer.data, static_cast<std::size_t>(buffer.count))};
    const SourceLedger::Admission admission =
        m_ledger.Charge(datagram.item, buffer.from.sin_addr.s_addr, sourceClass, CostOf(datagram));
    for (const SourceLedger::Item evicted : admission.evicted)
        PushOut(evicted);
    // Nobody is told: a datagram lost here is one the network could have lost, and its sender repeats.
    m_ledger.TakeDrops();
    if (!admission.admitted) {
        ++m_dropped;
        return false;
    }
    ++m_waitingFrom[KeyOf(datagram)];
    m_queue.push_back(std::move(datagram));
    return true;
}

bool WaitingDatagrams::TakeInto(RecvBuffer& buffer)
{
    while (!m_queue.empty()) {
        Datagram datagram = std::move(m_queue.front());
        m_queue.pop_front();
        if (datagram.pushedOut) {
            --m_places;
            continue;
        }
        m_ledger.Release(datagram.item);
        Forget(datagram);
        buffer.from = datagram.from;
        buffer.fromLength = sizeof buffer.from;
        buffer.count = static_cast<int>(datagram.bytes.size());
        std::memcpy(buffer.data, datagram.bytes.data(), datagram.bytes.size());
        buffer.data[buffer.count] = '\0';
        return true;
    }
    return false;
}

void WaitingDatagrams::PushOut(SourceLedger::Item item)
{
    const auto place = std::lower_bound(
        m_queue.begin(), m_queue.end(), item,
        [](const Datagram& datagram, SourceLedger::Item wanted) { return datagram.item < wanted; });
    if (place == m_queue.end() || place->item != item) return;
    Forget(*place);
    place->pushedOut = true;
    std::string().swap(place->bytes);
    ++m_dropped;
    if (++m_places * 2 > m_queue.size()) {
        std::erase_if(m_queue, [](const Datagram& datagram) { return datagram.pushedOut; });
        m_places = 0;
    }
}

std::uint64_t WaitingDatagrams::KeyOf(const Datagram& datagram)
{
    HostId source;
    source.address = datagram.from.sin_addr.s_addr;
    source.port = datagram.from.sin_port;
    return HostKey(source);
}

void WaitingDatagrams::Forget(const Datagram& datagram)
{
    const auto at = m_waitingFrom.find(KeyOf(datagram));
    if (at != m_waitingFrom.end() && --at->second == 0) m_waitingFrom.erase(at);
}
