#pragma once
// How many data sets from the network the plug-ins may leave untaken, and how much they may hold:
// any host may send sets, so they are charged to the sender's address by its class
// (net/source_ledger.h): each sender and all of them together are bounded, strangers share a small
// part, the oldest sets of the lowest class give way to the new ones, and a stranger's set never
// pushes out a buddy's.
#include "net/source_ledger.h"
#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct UntakenDataLimits {
    SourceBounds sets{4, 16, 32};
    SourceBounds bytes{std::size_t{10} << 20, std::size_t{20} << 20, std::size_t{40} << 20};
};

struct HeldSet {
    DWORD sender;          // IPv4, network order
    std::size_t bytes;     // what the set holds (object_footprint.h's measure)
    std::uint64_t number;  // lower for older sets
    SourceClass sourceClass = SourceClass::kStranger;
};

// The numbers of the sets to drop, ascending, so that every sender, the strangers and all of them
// together keep within the limits, as if the sets had arrived in the order of their numbers.
std::vector<std::uint64_t> SetsBeyondLimits(std::vector<HeldSet> held, const UntakenDataLimits& limits);
