#pragma once
// What the system itself says of one IPv4 address: the route it would send a datagram by, and the
// state of its neighbour entry for the next hop of that route, asked over rtnetlink for that address
// alone. Addresses are network-order DWORDs, as in net_interfaces.h.
#include "platform/win_types.h"

#include <cstdint>
#include <optional>

// The route the system picks for a datagram to an address.
struct RouteToAddress {
    unsigned char type = 0;  // RTN_UNICAST, RTN_LOCAL, RTN_BROADCAST, RTN_UNREACHABLE, ...
    int interfaceIndex = 0;  // where it leaves; 0 when the route names none
    DWORD nextHop = 0;       // the gateway, or the address itself on a link; network order
};

// A netlink route socket of the calling thread's network namespace; closed with the object.
class RouteSocket {
public:
    RouteSocket();
    ~RouteSocket();
    RouteSocket(const RouteSocket&) = delete;
    RouteSocket& operator=(const RouteSocket&) = delete;

    bool IsOpen() const { return m_socket >= 0; }
    // The route to the address; nullopt when the system has none (the send would fail at once) or
    // could not be asked.
    std::optional<RouteToAddress> Route(DWORD address);
    // The state (NUD_*) of the neighbour entry of an address on an interface; nullopt when there is none.
    std::optional<std::uint16_t> NeighbourState(int interfaceIndex, DWORD address);

private:
    // Sends a request and reads the answer to it into m_answer; its length, or -1 (errno set) when the
    // system answered with an error or not at all.
    int Ask(void* request, std::uint32_t length);

    int m_socket = -1;
    std::uint32_t m_sequence = 0;
    alignas(4) char m_answer[8192];
};
