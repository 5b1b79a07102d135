#pragma once
// Who takes part in the host-list exchange with this side, and when.
//
// Serving: a list goes only to a host that this side offered it to (0x11, answering its 0x18), once
// per offer: its parts in order, each once, within a period of the offer, and a host (by address)
// gets one offer per period. So a request with a forged source, even a known one, cannot turn short
// datagrams into a stream of long ones sent elsewhere.
//
// Reading: of the hosts that offer their list after this side's 0x18, only the first is asked; its
// answers are read only within a short window after each request, and the hosts a list names are
// checked with the hosts themselves (MayCheckListedHost) before any is listed.
#include "net/packet.h"
#include "net/request_rate.h"
#include "platform/win_types.h"

#include <cstddef>
#include <map>
#include <utility>

class HostListPeers {
public:
    static constexpr DWORD kPeriodSeconds = 10;
    static constexpr std::size_t kMaxTracked = 256;
    // How long after a request its answer is read.
    static constexpr DWORD kAnswerWindowMs = 5000;
    // Hosts named by the lists of one exchange that are checked at most.
    static constexpr int kMaxCheckedHosts = 512;

    // TRUE, and recorded, when this side may offer its list to host now (seconds).
    bool Offer(const HostId& host, DWORD now);
    // TRUE when a list request for the part from start may be answered now: the host was offered the
    // list lately, and start is where the part served last ended (0 for the first).
    bool MayServe(const HostId& host, int start, DWORD now) const;
    // The part served ends before nextStart; 0 ends the offer.
    void Served(const HostId& host, int nextStart);

    // This side asks host for its list (0x12) at tick; FALSE while another host is asked and its window
    // is open. Asking the same host again (for the rest of its list) opens a new window for its answer.
    bool Ask(const HostId& host, DWORD tick);
    bool WasAsked(const HostId& host, DWORD tick) const;
    // TRUE, and counted, while one more host a list names may be checked in this exchange.
    bool MayCheckListedHost();
    // The exchange ended or a new one starts: no answer is awaited.
    void CloseRequests();

private:
    using Key = std::pair<DWORD, DWORD>;  // address and port, network order
    struct Offered {
        DWORD at = 0;
        int nextStart = 0;
    };

    std::map<Key, Offered> m_offers;
    RequestRate m_offerRate{1, kPeriodSeconds, kMaxTracked};  // one offer per address and period
    bool m_asking = false;
    Key m_asked{};
    DWORD m_askedAt = 0;
    int m_checked = 0;
};
