#include "plugins/untaken_data_bounds.h"

#include <algorithm>
#include <map>

std::vector<std::uint64_t> SetsBeyondLimits(std::vector<HeldSet> held, const UntakenDataLimits& limits)
{
    std::sort(held.begin(), held.end(), [](const HeldSet& a, const HeldSet& b) { return a.number < b.number; });
    struct Total {
        std::size_t sets = 0;
        std::size_t bytes = 0;
    };
    std::map<DWORD, Total> bySender;
    Total all;
    for (const HeldSet& set : held) {
        bySender[set.sender].sets += 1;
        bySender[set.sender].bytes += set.bytes;
    }
    std::vector<std::uint64_t> dropped;
    std::vector<HeldSet> kept;
    // A sender's own oldest sets go first, so that one sender's flood costs the others nothing.
    for (const HeldSet& set : held) {
        Total& sender = bySender[set.sender];
        if (sender.sets > limits.setsPerSender || sender.bytes > limits.bytesPerSender) {
            sender.sets -= 1;
            sender.bytes -= set.bytes;
            dropped.push_back(set.number);
            continue;
        }
        kept.push_back(set);
        all.sets += 1;
        all.bytes += set.bytes;
    }
    for (const HeldSet& set : kept) {
        if (all.sets <= limits.sets && all.bytes <= limits.bytes) break;
        all.sets -= 1;
        all.bytes -= set.bytes;
        dropped.push_back(set.number);
    }
    std::sort(dropped.begin(), dropped.end());
    return dropped;
}
