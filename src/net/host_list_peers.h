#pragma once
// Who may take part in the host-list exchange with this side. A list is served only to hosts we know
// or lately offered it to, a few times per host and period, so that a request with a forged source
// cannot turn a short datagram into a long one sent elsewhere. An answer is read only from a host
// this side asked, while that request is open.
#include "net/packet.h"
#include "platform/win_types.h"

#include <map>
#include <set>
#include <utility>

class HostListPeers {
public:
    static constexpr DWORD kPeriodSeconds = 10;
    static constexpr int kAnswersPerPeriod = 32;  // a list of a few thousand hosts, with room for repeats
    static constexpr std::size_t kMaxTracked = 256;
    static constexpr std::size_t kMaxAsked = 8;

    // This side offered its list to host (0x11).
    void Offered(const HostId& host, DWORD now);
    // TRUE, and counted, when a list request from host may be answered now.
    bool MayServe(const HostId& host, bool known, DWORD now);

    // This side asks host for its list (0x12); FALSE when too many are asked already.
    bool Ask(const HostId& host);
    bool WasAsked(const HostId& host) const;
    // The exchange ended or a new one starts: no answer is awaited.
    void CloseRequests() { m_asked.clear(); }

private:
    using Key = std::pair<DWORD, DWORD>;  // address and port, network order
    struct Served {
        DWORD periodStart = 0;
        int answers = 0;
        DWORD offeredAt = 0;  // 0: never offered
    };
    // Room for one more host; FALSE when every tracked host is still within its period.
    bool MakeRoom(DWORD now);

    std::map<Key, Served> m_served;
    std::set<Key> m_asked;
};
