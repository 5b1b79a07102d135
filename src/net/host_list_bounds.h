#pragma once
// How many hosts the host list keeps, per address and in all, and which listed host gives up its place
// to a newcomer: the longest silent one that the user did not mark, never a marked one.
#include "net/buddy_list.h"

#include <functional>

// Several clients on one machine are real; thousands of ports on one address are not.
inline constexpr int kHostsPerAddress = 8;
// Room for a large LAN; beyond it the longest silent hosts go first.
inline constexpr int kHostsInAll = 10000;

struct HostListBounds {
    int perAddress = kHostsPerAddress;
    int inAll = kHostsInAll;
};

struct RoomForHost {
    bool admitted = false;
    BuddyRecord* leaving = nullptr;  // the listed host that leaves to make room, or null
};

// A newcomer at an address and port the list does not have takes a free place; at a full address the
// longest silent unmarked host there leaves for it, in a full list the longest silent unmarked host of
// all. When every candidate is marked, the newcomer is refused.
RoomForHost FindRoomForHost(const CBuddyList& list, const HostId& newcomer, const HostListBounds& bounds,
                            const std::function<bool(const BuddyRecord&)>& marked);
