/*
 * Replays the held sets, oldest first, through two ledgers, one counting sets and one counting
 * bytes, and collects what either refuses or evicts. The two must agree, so a set dropped by one
 * is released from both.
 */
#include "plugins/untaken_data_bounds.h"

#include <algorithm>

std::vector<std::uint64_t> SetsBeyondLimits(std::vector<HeldSet> held, const UntakenDataLimits& limits)
{
    std::sort(held.begin(), held.end(), [](const HeldSet& a, const HeldSet& b) { return a.number < b.number; });
    SourceLedger sets(limits.sets), bytes(limits.bytes);
    std::vector<std::uint64_t> dropped;
    const auto drop = [&](std::uint64_t number) {
        sets.Release(number);
        bytes.Release(number);
        dropped.push_back(number);
    };
    for (const HeldSet& set : held) {
        const SourceLedger::Admission counted = sets.Charge(set.number, set.sender, set.sourceClass);
        // Refused by the count, the set was never charged for bytes, so nothing needs releasing.
        if (!counted.admitted) {
            dropped.push_back(set.number);
            continue;
        }
        for (std::uint64_t gone : counted.evicted)
            drop(gone);
        const SourceLedger::Admission measured =
            bytes.Charge(set.number, set.sender, set.sourceClass, set.bytes);
        for (std::uint64_t gone : measured.evicted)
            drop(gone);
        // The count had already admitted this set; drop gives that place back for later ones.
        if (!measured.admitted) drop(set.number);
    }
    std::sort(dropped.begin(), dropped.end());
    return dropped;
}
