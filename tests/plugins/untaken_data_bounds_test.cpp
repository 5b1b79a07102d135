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

TEST(UntakenDataBounds, ASenderGivesWayWithItsOwnOldestOrWhenItHoldsMoreThanItsShare)
{
    UntakenDataLimits limits;
    limits.sets = {2, 4, 4, 0};
    limits.bytes = {100, 250, 250, 0};
    constexpr DWORD kD = 4, kE = 5;
    const BoundsCase cases[] = {
        {"within every bound", {{kA, 10, 1}, {kB, 10, 2}, {kA, 10, 3}}, {}},
        {"a sender's third set drops its first", {{kA, 10, 1}, {kB, 10, 2}, {kA, 10, 3}, {kA, 10, 4}}, {1}},
        {"a sender's bytes drop its oldest until they fit",
         {{kA, 60, 1}, {kB, 10, 2}, {kA, 30, 3}, {kA, 50, 4}},
         {1}},
        {"a set larger than a sender may hold goes alone", {{kA, 10, 1}, {kA, 101, 2}}, {2}},
        {"the order is the numbers', not the list's", {{kA, 10, 9}, {kA, 10, 3}, {kA, 10, 5}}, {3}},
        {"too many in all: the sender holding most gives way",
         {{kA, 10, 1}, {kB, 10, 2}, {kA, 10, 3}, {kC, 10, 4}, {kD, 10, 5}},
         {1}},
        {"too many in all, one set each: the newcomer is refused",
         {{kA, 10, 1}, {kB, 10, 2}, {kC, 10, 3}, {kD, 10, 4}, {kE, 10, 5}},
         {5}},
        {"too many bytes in all likewise", {{kA, 90, 1}, {kB, 90, 2}, {kC, 90, 3}}, {3}},
        {"a flood from one sender leaves the others' sets alone",
         {{kB, 10, 1}, {kA, 10, 2}, {kA, 10, 3}, {kA, 10, 4}, {kA, 10, 5}, {kA, 10, 6}},
         {2, 3, 4}},
    };
    for (const BoundsCase& c : cases)
        EXPECT_EQ(SetsBeyondLimits(c.held, limits), c.dropped) << c.what;
}

// Strangers share a small part; none of them pushes out a buddy's set (listed, or marked by the
// user), however many addresses they come from, and announced hosts do not push out a colleague's.
TEST(UntakenDataBounds, NoNewcomerPushesOutASetThatCameBefore)
{
    const UntakenDataLimits limits;
    constexpr SourceClass kStranger = SourceClass::kStranger, kListed = SourceClass::kListed,
                          kMarked = SourceClass::kMarked;
    std::vector<HeldSet> held = {{100, 64, 1, kListed}, {101, 64, 2, kMarked}};
    for (std::uint64_t n = 0; n < 40; ++n)
        held.push_back({static_cast<DWORD>(200 + n), 64, 10 + n, kStranger});
    std::vector<std::uint64_t> expected;
    for (std::uint64_t n = limits.sets.strangers; n < 40; ++n)
        expected.push_back(10 + n);
    EXPECT_EQ(SetsBeyondLimits(held, limits), expected);

    // A colleague's set, then one from each of 40 announced addresses: the colleague's stays, the
    // newcomers beyond the listed hosts' part are refused, and a marked host still finds room.
    held = {{100, 64, 1, kListed}};
    for (std::uint64_t n = 0; n < 40; ++n)
        held.push_back({static_cast<DWORD>(300 + n), 64, 10 + n, kListed});
    held.push_back({999, 64, 100, kStranger});
    held.push_back({998, 64, 101, kMarked});
    const std::size_t listedPart = limits.sets.inAll - limits.sets.forMarked;
    expected.clear();
    for (std::uint64_t n = listedPart - 1; n < 40; ++n)
        expected.push_back(10 + n);
    expected.push_back(100);
    EXPECT_EQ(SetsBeyondLimits(held, limits), expected);
}
