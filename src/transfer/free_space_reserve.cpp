#include "transfer/free_space_reserve.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kLargestReserve = 256ull << 20;
constexpr std::uint64_t kReservePercent = 5;

}  // namespace

std::uint64_t FreeSpaceReserve(std::uint64_t fileSystemBytes)
{
    return std::min(kLargestReserve, fileSystemBytes / 100 * kReservePercent);
}

bool LeavesReserve(const FileSystemSpace& space, std::uint64_t more)
{
    const std::uint64_t reserve = FreeSpaceReserve(space.totalBytes);
    return space.availableBytes >= reserve && space.availableBytes - reserve >= more;
}
