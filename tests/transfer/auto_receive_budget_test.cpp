#include "transfer/auto_receive_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr ReceiveAmount kLimits{10, 1000};
constexpr DWORD kAlice = 0x0100a8c6;
constexpr DWORD kBob = 0x0200a8c6;
constexpr DWORD kCarol = 0x0300a8c6;

// One step of a run: at that second, a sender reserves an amount (and, for a receive that ends at once,
// settles what it used), or only asks what is left.
struct Step {
    std::int64_t at;
    DWORD sender;
    ReceiveAmount reserve;
    bool fits;
    ReceiveAmount left;  // what the sender may still take after the step
};

TEST(AutoReceiveBudget, SendersAreBoundAloneAndTogetherOverARollingHour)
{
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"one sender repeating offers",
         {{0, kAlice, {4, 400}, true, {6, 600}},
          {10, kAlice, {4, 400}, true, {2, 200}},
          {20, kAlice, {4, 100}, false, {2, 200}},
          {30, kAlice, {2, 200}, true, {0, 0}},
          {40, kAlice, {1, 0}, false, {0, 0}}}},
        {"many senders share twice the limits",
         {{0, kAlice, {10, 1000}, true, {0, 0}},
          {0, kBob, {6, 900}, true, {4, 100}},
          {0, kCarol, {5, 1}, false, {4, 100}},
          {0, kCarol, {4, 100}, true, {0, 0}}}},
        {"the hour passes",
         {{0, kAlice, {10, 1000}, true, {0, 0}},
          {3599, kAlice, {1, 1}, false, {0, 0}},
          {3600, kAlice, {10, 1000}, true, {0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t now = 0;
        AutoReceiveBudget budget([&now] { return now; });
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.at);
            now = step.at;
            const std::uint64_t id = budget.Reserve(step.sender, step.reserve, kLimits);
            EXPECT_EQ(id != 0, step.fits);
            budget.Settle(id, step.reserve);
            const ReceiveAmount left = budget.Left(step.sender, kLimits);
            EXPECT_EQ(left.files, step.left.files);
            EXPECT_EQ(left.bytes, step.left.bytes);
        }
    }
}

TEST(AutoReceiveBudget, AReceiveCountsWhileItRunsAndGivesBackWhatItDidNotUse)
{
    std::int64_t now = 0;
    AutoReceiveBudget budget([&now] { return now; });
    const std::uint64_t running = budget.Reserve(kAlice, {10, 1000}, kLimits);
    ASSERT_NE(running, 0u);
    // Still running after the hour: what it may write still counts.
    now = 5000;
    EXPECT_EQ(budget.Left(kAlice, kLimits).files, 0u);
    // It stopped after 3 files of 300 bytes: the rest is free again, the 3 files count for an hour.
    budget.Settle(running, {3, 300});
    EXPECT_EQ(budget.Left(kAlice, kLimits).files, 7u);
    EXPECT_EQ(budget.Left(kAlice, kLimits).bytes, 700u);
    budget.Settle(running, {0, 0});  // settled once only
    EXPECT_EQ(budget.Left(kAlice, kLimits).files, 7u);
    now = 5000 + 3600;
    EXPECT_EQ(budget.Left(kAlice, kLimits).files, 10u);

    // A receive that wrote nothing gives everything back.
    const std::uint64_t failed = budget.Reserve(kBob, {10, 1000}, kLimits);
    budget.Settle(failed, {0, 0});
    EXPECT_EQ(budget.Left(kBob, kLimits).bytes, 1000u);
}

}  // namespace
