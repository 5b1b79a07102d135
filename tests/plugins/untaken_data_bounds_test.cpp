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
    limits.sets = {2, 4, 4};
    limits.bytes = {100, 250, 250};
    const BoundsCase cases[] = {
        {"within every bound", {{kA, 10, 1}, {kB, 10, 2}, {kA, 10, 3}}, {}},
        {"a sender's third set drops its first", {{kA, 10, 1}, {kB, 10, 2}, {kA, 10, 3}, {kA, 10, 4}}, {1}},
        {"a sender's bytes drop its oldest until they fit",
         {{kA, 60, 1}, {kB, 10, 2}, {kA, 30, 3}, {kA, 50, 4}},
         {1}},
        {"a set larger than a sender may hold goes alone", {{kA, 10, 1}, {kA, 101, 2}}, {2}},
        {"the order is the numbers', not the list's", {{kA, 10, 9}, {kA, 10, 3}, {kA, 10, 5}}, {3}},
        {"too many in all drops the oldest of anyone",
         {{kA, 10, 1}, {kB, 10, 2}, {kC, 10, 3}, {kA, 10, 4}, {kB, 10, 5}},
         {1}},
        {"too many bytes in all likewise", {{kA, 90, 1}, {kB, 90, 2}, {kC, 90, 3}}, {1}},
        {"a flood from one sender leaves the others' sets alone",
         {{kB, 10, 1}, {kA, 10, 2}, {kA, 10, 3}, {kA, 10, 4}, {kA, 10, 5}, {kA, 10, 6}},
         {2, 3, 4}},
    };
    for (const BoundsCase& c : cases)
        EXPECT_EQ(SetsBeyondLimits(c.held, limits), c.dropped) << c.what;
}

// Strangers share a small part; their sets go first, and none of them pushes out a buddy's set
// (listed, or marked by the user), however many addresses they come from.
TEST(UntakenDataBounds, AStrangersSetNeverPushesOutABuddys)
{
    const UntakenDataLimits limits;
    constexpr SourceClass kStranger = SourceClass::kStranger, kListed = SourceClass::kListed,
                          kMarked = SourceClass::kMarked;
    std::vector<HeldSet> held = {{100, 64, 1, kListed}, {101, 64, 2, kMarked}};
    for (std::uint64_t n = 0; n < 40; ++n)
        held.push_back({static_cast<DWORD>(200 + n), 64, 10 + n, kStranger});
    std::vector<std::uint64_t> expected;
    for (std::uint64_t n = 0; n < 40 - limits.sets.strangers; ++n)
        expected.push_back(10 + n);
    EXPECT_EQ(SetsBeyondLimits(held, limits), expected);

    // Listed hosts fill the bound of all: a stranger's set is refused, a marked one's takes the place
    // of the oldest listed.
    held.clear();
    for (std::uint64_t n = 0; n < limits.sets.inAll; ++n)
        held.push_back({static_cast<DWORD>(300 + n), 64, n + 1, kListed});
    held.push_back({999, 64, 100, kStranger});
    held.push_back({998, 64, 101, kMarked});
    EXPECT_EQ(SetsBeyondLimits(held, limits), (std::vector<std::uint64_t>{1, 100}));
}
