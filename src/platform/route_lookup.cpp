/*
 * Asks the kernel over rtnetlink for the route to one IPv4 address, or for the state of one
 * neighbour entry. Route and NeighbourState each build a request with MakeRequest, pass it to Ask,
 * and then read the reply from m_answer, which the next request overwrites. The buffer and the
 * sequence number belong to the object and have no lock, so one object must not serve two threads
 * at once.
 */
#include "platform/route_lookup.h"

#include <cerrno>
#include <cstring>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One request: the header, the family's message and one address attribute.
template <typename Message>
struct AddressRequest {
    nlmsghdr header;
    Message message;
    rtattr attribute;
    DWORD address;
};

template <typename Message>
AddressRequest<Message> MakeRequest(std::uint16_t type, unsigned short attributeType, DWORD address)
{
    AddressRequest<Message> request{};
    // The size of the struct is the message length because its members leave no gaps: 16 for the
    // header, 12 for rtmsg or ndmsg, 4 for the attribute head and 4 for the address, 36 in all.
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.attribute.rta_len = RTA_LENGTH(sizeof(DWORD));
    request.attribute.rta_type = attributeType;
    request.address = address;
    return request;
}

}  // namespace

RouteSocket::RouteSocket()
{
    m_socket = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
}

RouteSocket::~RouteSocket()
{
    if (m_socket >= 0) close(m_socket);
}

int RouteSocket::Ask(void* request, std::uint32_t length)
{
    auto* header = static_cast<nlmsghdr*>(request);
    // The reply carries this number back, which is how the loop below tells it from a late answer
    // to an earlier request.
    header->nlmsg_seq = ++m_sequence;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(m_socket, request, length, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) return -1;
    // The kernel answers a route request before the send returns: nothing to wait for, and an answer
    // to an older request that was given up is passed over.
    for (;;) {
        const ssize_t got = recv(m_socket, m_answer, sizeof m_answer, MSG_DONTWAIT);
        if (got < 0) return -1;
        const auto* answer = reinterpret_cast<const nlmsghdr*>(m_answer);
        if (!NLMSG_OK(answer, static_cast<unsigned>(got))) {
            errno = EPROTO;
            return -1;
        }
        if (answer->nlmsg_seq != m_sequence) continue;
        if (answer->nlmsg_type == NLMSG_ERROR) {
            const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(answer));
            // The kernel sends the error negated, so -ENETUNREACH becomes ENETUNREACH here. Zero
            // is a bare acknowledgement without the data asked for, so it counts as a protocol
            // error.
            errno = error->error != 0 ? -error->error : EPROTO;
            return -1;
        }
        return static_cast<int>(got);
    }
}

std::optional<RouteToAddress> RouteSocket::Route(DWORD address)
{
    if (m_socket < 0) return std::nullopt;
    auto request = MakeRequest<rtmsg>(RTM_GETROUTE, RTA_DST, address);
    request.message.rtm_family = AF_INET;
    // All 32 bits count: the question is about this one address, not a network.
    request.message.rtm_dst_len = 32;
    const int length = Ask(&request, sizeof request);
    if (length < 0) return std::nullopt;
    const auto* answer = reinterpret_cast<const nlmsghdr*>(m_answer);
    if (answer->nlmsg_type != RTM_NEWROUTE) return std::nullopt;
    const auto* message = static_cast<const rtmsg*>(NLMSG_DATA(answer));
    RouteToAddress route;
    route.type = message->rtm_type;
    // Stands for a destination directly on the link; an RTA_GATEWAY attribute below replaces it.
    route.nextHop = address;
    // RTA_NEXT takes each attribute's aligned size off this count, and RTA_OK ends the loop when
    // no whole attribute remains.
    int left = static_cast<int>(RTM_PAYLOAD(answer));
    for (const rtattr* attribute = RTM_RTA(message); RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left)) {
        if (attribute->rta_type == RTA_OIF && RTA_PAYLOAD(attribute) >= sizeof(int))
            std::memcpy(&route.interfaceIndex, RTA_DATA(attribute), sizeof(int));
        else if (attribute->rta_type == RTA_GATEWAY && RTA_PAYLOAD(attribute) == sizeof(DWORD))
            std::memcpy(&route.nextHop, RTA_DATA(attribute), sizeof(DWORD));
    }
    return route;
}

std::optional<std::uint16_t> RouteSocket::NeighbourState(int interfaceIndex, DWORD address)
{
    if (m_socket < 0) return std::nullopt;
    auto request = MakeRequest<ndmsg>(RTM_GETNEIGH, NDA_DST, address);
    request.message.ndm_family = AF_INET;
    // The same address may have an entry on several interfaces, so the lookup needs both; Route
    // supplies the index and the next hop.
    request.message.ndm_ifindex = interfaceIndex;
    if (Ask(&request, sizeof request) < 0) return std::nullopt;
    const auto* answer = reinterpret_cast<const nlmsghdr*>(m_answer);
    if (answer->nlmsg_type != RTM_NEWNEIGH) return std::nullopt;
    return static_cast<const ndmsg*>(NLMSG_DATA(answer))->ndm_state;
}
