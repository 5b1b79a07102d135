#pragma once
// How many data sets from the network the plug-ins may leave untaken, and how much they may hold:
// any host may send sets, so each sender and all of them together are bounded, and the oldest sets
// give way to the new ones.
#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct UntakenDataLimits {
    std::size_t setsPerSender = 4;
    std::size_t bytesPerSender = std::size_t{10} << 20;
    std::size_t sets = 32;
    std::size_t bytes = std::size_t{40} << 20;
};

struct HeldSet {
    DWORD sender;          // IPv4, network order
    std::size_t bytes;     // what the set holds (object_footprint.h's measure)
    std::uint64_t number;  // lower for older sets
};

// The numbers of the sets to drop, oldest first, so that every sender and all of them together keep
// within the limits.
std::vector<std::uint64_t> SetsBeyondLimits(std::vector<HeldSet> held, const UntakenDataLimits& limits);
