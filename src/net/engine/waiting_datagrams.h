#pragma once
// Datagrams from sources the program does not hold yet, read from the socket at once and handled
// after those of the hosts it holds: a flood of newcomers makes newcomers wait, never a listed or
// marked host's message. What waits is charged by its bytes to its source in the ledger; a newcomer
// past its fair share is refused (and counted), as the socket's own buffer would have dropped it.
#include "net/packet.h"
#include "net/source_ledger.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

class WaitingDatagrams {
public:
    // Many newcomers' entries (a few hundred bytes each) wait at once; one address holds at most a
    // few clients' worth.
    static constexpr SourceBounds kBounds{std::size_t{256} << 10, std::size_t{4} << 20, std::size_t{6} << 20};

    // Keeps a copy of what the buffer received; false when the bounds refuse it.
    bool Add(const RecvBuffer& buffer, SourceClass sourceClass);
    bool Empty() const { return m_ledger.Total() == 0; }
    // Whether anything from that address and port (network order) waits: that host's later datagrams
    // wait behind it, while another port of its address (a forger's, as like as not) holds up nothing.
    bool HoldsFrom(const HostId& source) const { return m_waitingFrom.count(HostKey(source)) != 0; }
    // Lays the oldest waiting datagram into buffer as the socket would have; false when none waits.
    bool TakeInto(RecvBuffer& buffer);
    // Datagrams refused or pushed out so far.
    std::uint64_t Dropped() const { return m_dropped; }

private:
    struct Datagram {
        SourceLedger::Item item = 0;
        sockaddr_in from{};
        std::string bytes;
        bool pushedOut = false;
    };
    static std::size_t CostOf(const Datagram& datagram) { return sizeof datagram + datagram.bytes.size(); }
    static std::uint64_t KeyOf(const Datagram& datagram);
    // One datagram of that source left the queue.
    void Forget(const Datagram& datagram);

    // A datagram pushed out leaves its bytes at once and its empty place when the queue reaches it.
    void PushOut(SourceLedger::Item item);

    SourceLedger m_ledger{kBounds};
    std::deque<Datagram> m_queue;  // oldest first, so by item
    std::unordered_map<std::uint64_t, std::size_t> m_waitingFrom;  // datagrams waiting per address and port
    std::size_t m_places = 0;      // empty places in the queue; swept once they are half of it
    SourceLedger::Item m_lastItem = 0;
    std::uint64_t m_dropped = 0;
};
