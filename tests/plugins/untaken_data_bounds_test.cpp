#include "plugins/untaken_data_bounds.h"

#include <gtest/gtest.h>

namespace {

constexpr DWORD kA = 1, kB = 2, kC = 3;

struct BoundsCase {
    const char* what;
    std::vector<HeldSet> held;
    std::vector<std::uint64_t> dropped;
};

}  // namespace

TEST(UntakenDataBounds, TheOldestSetsGiveWayFirstTheSendersOwn)
{
    UntakenDataLimits limits;
    limits.setsPerSender = 2;
    limits.bytesPerSender = 100;
    limits.sets = 4;
    limits.bytes = 250;
    const BoundsCase cases[] = {
        {"within every bound", {{kA, 10, 1}, {kB, 10, 2}, {kA, 10, 3}}, {}},
        {"a sender's third set drops its first", {{kA, 10, 1}, {kB, 10, 2}, {kA, 10, 3}, {kA, 10, 4}}, {1}},
        {"a sender's bytes drop its oldest until they fit", {{kA, 60, 1}, {kB, 10, 2}, {kA, 30, 3}, {kA, 50, 4}}, {1}},
        {"a set larger than a sender may hold goes alone", {{kA, 10, 1}, {kA, 101, 2}}, {1, 2}},
        {"the order is the numbers', not the list's", {{kA, 10, 9}, {kA, 10, 3}, {kA, 10, 5}}, {3}},
        {"too many in all drops the oldest of anyone",
         {{kA, 10, 1}, {kB, 10, 2}, {kC, 10, 3}, {kA, 10, 4}, {kB, 10, 5}},
         {1}},
        {"too many bytes in all likewise",
         {{kA, 90, 1}, {kB, 90, 2}, {kC, 90, 3}},
         {1}},
        {"a flood from one sender leaves the others' sets alone",
         {{kB, 10, 1}, {kA, 10, 2}, {kA, 10, 3}, {kA, 10, 4}, {kA, 10, 5}, {kA, 10, 6}},
         {2, 3, 4}},
    };
    for (const BoundsCase& c : cases)
        EXPECT_EQ(SetsBeyondLimits(c.held, limits), c.dropped) << c.what;
}
