/*
 * Decides whether a receive may write more to a file system and keeps count of what running
 * receives were admitted to write but have not yet written. Take reads the space, adds up the
 * claims held on that device and asks LeavesReserve, which compares what is available with the
 * amounts kept free. A receive then calls Spend as its data lands and Release when it ends. The
 * claims and their number counter are shared under one mutex.
 */
#include "transfer/free_space_reserve.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kLargestReserve = 256ull << 20;
constexpr std::uint64_t kLargestEntryReserve = 65536;
constexpr std::uint64_t kReservePercent = 5;
constexpr std::uint64_t kLargestMarkedPart = 1ull << 30;
constexpr std::uint64_t kLargestMarkedEntries = 262144;
constexpr std::uint64_t kMarkedPercent = 25;

bool LeavesFree(std::uint64_t available, std::uint64_t reserve, std::uint64_t more)
{
    // Subtracting only after the first test keeps the arithmetic from wrapping. A disk already
    // below its reserve is refused even when more is 0.
    return available >= reserve && available - reserve >= more;
}

std::uint64_t Sum(std::uint64_t a, std::uint64_t b)
{
    // Stops at the largest value instead of wrapping, so that a huge size does not turn into a
    // small one that fits.
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

// A file's bytes take whole blocks.
std::uint64_t InBlocks(std::uint64_t bytes, std::uint64_t blockBytes)
{
    // 5000 bytes in blocks of 4096 count as 8192; a block size of 0 leaves the bytes as they are.
    if (blockBytes == 0 || bytes % blockBytes == 0) return bytes;
    return Sum(bytes - bytes % blockBytes, blockBytes);
}

}  // namespace

std::uint64_t FreeSpaceReserve(std::uint64_t fileSystemBytes)
{
    // Dividing first avoids an overflow: 2,000,000,000 bytes give 100,000,000.
    return std::min(kLargestReserve, fileSystemBytes / 100 * kReservePercent);
}

std::uint64_t FreeEntryReserve(std::uint64_t fileSystemEntries)
{
    return std::min(kLargestEntryReserve, fileSystemEntries / 100 * kReservePercent);
}

std::uint64_t FreeSpaceKeptForMarked(std::uint64_t fileSystemBytes)
{
    return std::min(kLargestMarkedPart, fileSystemBytes / 100 * kMarkedPercent);
}

std::uint64_t FreeEntriesKeptForMarked(std::uint64_t fileSystemEntries)
{
    return std::min(kLargestMarkedEntries, fileSystemEntries / 100 * kMarkedPercent);
}

bool LeavesReserve(const FileSystemSpace& space, std::uint64_t moreBytes, std::uint64_t moreEntries,
                   SourceClass sourceClass)
{
    const bool marked = sourceClass == SourceClass::kMarked;
    // On a file system of 2,000,000,000 bytes a marked sender must leave 100,000,000 free, any
    // other class 600,000,000.
    const std::uint64_t bytesKept =
        Sum(FreeSpaceReserve(space.totalBytes), marked ? 0 : FreeSpaceKeptForMarked(space.totalBytes));
    const std::uint64_t entriesKept =
        Sum(FreeEntryReserve(space.totalEntries), marked ? 0 : FreeEntriesKeptForMarked(space.totalEntries));
    const bool entriesCounted = space.totalEntries != 0;
    return LeavesFree(space.availableBytes, bytesKept, moreBytes) &&
           (!entriesCounted || LeavesFree(space.availableEntries, entriesKept, moreEntries));
}

bool FreeSpaceClaims::Take(std::uint64_t& claim, const SpaceReader& read, SpaceClaim more,
                           SourceClass sourceClass)
{
    const std::lock_guard lock(m_mutex);
    // Read under the lock: a receive spends its claim only after its bytes show in the free space, so
    // that nothing is ever counted in neither.
    FileSystemSpace space;
    if (!read(space)) return true;
    more.bytes = InBlocks(more.bytes, space.blockBytes);
    SpaceClaim held;
    // The claim being extended is summed too, since more is only the addition to it.
    for (const auto& [number, other] : m_claims) {
        if (other.device != space.device) continue;
        held.bytes = Sum(held.bytes, other.left.bytes);
        held.entries = Sum(held.entries, other.left.entries);
    }
    if (!LeavesReserve(space, Sum(held.bytes, more.bytes), Sum(held.entries, more.entries), sourceClass))
        return false;
    if (more.bytes == 0 && more.entries == 0) return true;
    auto taken = m_claims.find(claim);
    if (taken == m_claims.end()) {
        claim = ++m_lastNumber;
        taken = m_claims.emplace(claim, Held{space.device, {}}).first;
    }
    taken->second.left = {Sum(taken->second.left.bytes, more.bytes),
                          Sum(taken->second.left.entries, more.entries)};
    return true;
}

bool FreeSpaceClaims::Fits(const SpaceReader& read, SpaceClaim more, SourceClass sourceClass)
{
    std::uint64_t claim = 0;
    const bool fits = Take(claim, read, more, sourceClass);
    // Numbers start at 1, so after a refused Take the claim is still 0 and nothing is erased.
    Release(claim);
    return fits;
}

void FreeSpaceClaims::Spend(std::uint64_t claim, SpaceClaim done)
{
    const std::lock_guard lock(m_mutex);
    const auto taken = m_claims.find(claim);
    if (taken == m_claims.end()) return;
    SpaceClaim& left = taken->second.left;
    // Taking off at most what is left keeps the counts from wrapping when more was written than
    // claimed.
    left = {left.bytes - std::min(left.bytes, done.bytes),
            left.entries - std::min(left.entries, done.entries)};
}

void FreeSpaceClaims::Release(std::uint64_t& claim)
{
    const std::lock_guard lock(m_mutex);
    m_claims.erase(claim);
    claim = 0;
}

FreeSpaceClaims& SharedFreeSpaceClaims()
{
    static FreeSpaceClaims claims;
    return claims;
}
