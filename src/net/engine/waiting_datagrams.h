#pragma once
// Datagrams read from the socket at once and handled in turns: a marked host's come first, then the
// listed hosts', then the strangers'. Within a class the addresses take turns, and within an address
// its ports, so that a flood from thousands of forged places (which an entry each makes listed) holds
// a genuine host's datagram up for one turn of each address, never for the whole flood. What waits is
// charged by its bytes to its source in the ledger; a newcomer past its fair share is refused (and
// counted), as the socket's own buffer would have dropped it.
#include "net/packet.h"
#include "net/source_ledger.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

class WaitingDatagrams {
public:
    // Many newcomers' entries (a few hundred bytes each) wait at once; one address holds at most a
    // few clients' worth.
    static constexpr SourceBounds kBounds{std::size_t{256} << 10, std::size_t{4} << 20, std::size_t{6} << 20};

    // Keeps a copy of what the buffer received; false when the bounds refuse it. A source keeps the
    // class its first waiting datagram came in until nothing of it waits, so its order holds.
    bool Add(const RecvBuffer& buffer, SourceClass sourceClass);
    bool Empty() const { return m_ledger.Total() == 0; }
    // Whether anything from that address and port (network order) waits: that host's later datagrams
    // wait behind it, while another port of its address (a forger's, as like as not) holds up nothing.
    bool HoldsFrom(const HostId& source) const;
    // Lays the next waiting datagram into buffer as the socket would have; false when none waits.
    bool TakeInto(RecvBuffer& buffer);
    // Datagrams refused or pushed out so far.
    std::uint64_t Dropped() const { return m_dropped; }

private:
    struct Datagram {
        SourceLedger::Item item = 0;
        sockaddr_in from{};
        std::string bytes;
    };
    // One address and port: its datagrams oldest first (so by item).
    struct Source {
        std::deque<Datagram> datagrams;
        SourceClass sourceClass = SourceClass::kStranger;
        bool inTurn = false;  // its key stands in its address's turns (perhaps emptied since)
    };
    struct Address {
        std::deque<std::uint64_t> portsInTurn;  // source keys
        bool inTurn = false;                    // it stands in its class's turns
    };
    struct ClassTurns {
        std::deque<DWORD> addressesInTurn;
        std::unordered_map<DWORD, Address> addresses;
    };
    static std::size_t CostOf(const Datagram& datagram) { return sizeof datagram + datagram.bytes.size(); }
    // The next datagram of the class's turns; false when none of it waits.
    bool TakeFrom(ClassTurns& turns, Datagram& taken);
    // A datagram the ledger evicted leaves its source's queue; its emptied turns are passed over later.
    void PushOut(SourceLedger::Item item);

    SourceLedger m_ledger{kBounds};
    std::unordered_map<std::uint64_t, Source> m_sources;  // by HostKey
    std::array<ClassTurns, kSourceClasses> m_turns;       // by class, the lowest first
    std::unordered_map<SourceLedger::Item, std::uint64_t> m_sourceOfItem;
    SourceLedger::Item m_lastItem = 0;
    std::uint64_t m_dropped = 0;
};
