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

class WaitingDatagrams {
public:
    // Many newcomers' entries (a few hundred bytes each) wait at once; one address holds at most a
    // few clients' worth.
    static constexpr SourceBounds kBounds{std::size_t{256} << 10, std::size_t{4} << 20, std::size_t{6} << 20};

    // Keeps a copy of what the buffer received; false when the bounds refuse it.
    bool Add(const RecvBuffer& buffer, SourceClass sourceClass);
    bool Empty() const { return m_ledger.Total() == 0; }
    // Whether anything from that address (network order) waits: its later datagrams wait behind it.
    bool HoldsFrom(DWORD address) const { return m_ledger.HeldBy(address) != 0; }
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

    // A datagram pushed out leaves its bytes at once and its empty place when the queue reaches it.
    void PushOut(SourceLedger::Item item);

    SourceLedger m_ledger{kBounds};
    std::deque<Datagram> m_queue;  // oldest first, so by item
    std::size_t m_places = 0;      // empty places in the queue; swept once they are half of it
    SourceLedger::Item m_lastItem = 0;
    std::uint64_t m_dropped = 0;
};
