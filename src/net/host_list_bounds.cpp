#include "net/host_list_bounds.h"

#include <vector>

RoomForHost FindRoomForHost(const CBuddyList& list, const HostId& newcomer, const HostListBounds& bounds,
                            const std::function<bool(const BuddyRecord&)>& marked)
{
    const std::vector<BuddyRecord*> neighbours = list.HostsAt(newcomer.address);
    if (static_cast<int>(neighbours.size()) >= bounds.perAddress) {
        // A full address makes room only among its own hosts, so a flood on many ports churns no other.
        BuddyRecord* leaving = nullptr;
        for (BuddyRecord* host : neighbours)
            if (!marked(*host) && (leaving == nullptr || list.HeardBefore(host, leaving))) leaving = host;
        return {leaving != nullptr, leaving};
    }
    if (list.GetCount() < bounds.inAll) return {true, nullptr};
    BuddyRecord* leaving = list.LongestSilent(marked);
    return {leaving != nullptr, leaving};
}
