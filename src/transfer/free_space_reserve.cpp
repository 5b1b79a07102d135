#include "transfer/free_space_reserve.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kLargestReserve = 256ull << 20;
constexpr std::uint64_t kLargestEntryReserve = 65536;
constexpr std::uint64_t kReservePercent = 5;

bool LeavesFree(std::uint64_t available, std::uint64_t reserve, std::uint64_t more)
{
    return available >= reserve && available - reserve >= more;
}

}  // namespace

std::uint64_t FreeSpaceReserve(std::uint64_t fileSystemBytes)
{
    return std::min(kLargestReserve, fileSystemBytes / 100 * kReservePercent);
}

std::uint64_t FreeEntryReserve(std::uint64_t fileSystemEntries)
{
    return std::min(kLargestEntryReserve, fileSystemEntries / 100 * kReservePercent);
}

bool LeavesReserve(const FileSystemSpace& space, std::uint64_t moreBytes, std::uint64_t moreEntries)
{
    const bool entriesCounted = space.totalEntries != 0;
    return LeavesFree(space.availableBytes, FreeSpaceReserve(space.totalBytes), moreBytes) &&
           (!entriesCounted ||
            LeavesFree(space.availableEntries, FreeEntryReserve(space.totalEntries), moreEntries));
}
