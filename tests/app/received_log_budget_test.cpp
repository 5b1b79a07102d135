// The chat log's allowance of received messages a minute, by the sender's class: messages and their
// bytes each have a bound per sender and in all, and a new minute starts afresh.
#include "app/received_log_budget.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

using Budget = ReceivedLogBudget;
constexpr std::size_t kLongest = 16 * Budget::kKiB;  // a forged message of the longest kind, with its heading

}  // namespace

TEST(ReceivedLogBudget, EachClassBoundsTheMessagesAndTheBytesOfASender)
{
    struct Case {
        const char* what;
        SourceClass sourceClass;
        std::size_t bytes;
        int sent;
        int logged;
    } const cases[] = {
        {"a buddy's short messages, by their count", SourceClass::kMarked, 100, 1300, Budget::kMarked.perSender},
        {"the longest messages forged at a buddy's address, by their bytes", SourceClass::kMarked, kLongest, 200,
         static_cast<int>(Budget::kMarked.bytesPerSender / kLongest)},
        {"a colleague's longest messages", SourceClass::kListed, kLongest, 200,
         static_cast<int>(Budget::kListed.bytesPerSender / kLongest)},
        {"a stranger's longest messages", SourceClass::kStranger, kLongest, 50,
         static_cast<int>(Budget::kStrangers.bytesPerSender / kLongest)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Budget budget;
        for (DWORD minute : {DWORD{1000}, DWORD{1000} + Budget::kPeriodMs}) {
            int logged = 0;
            for (int i = 0; i < c.sent; ++i) logged += budget.Allow(c.sourceClass, 7, c.bytes, minute + i) ? 1 : 0;
            EXPECT_EQ(logged, c.logged) << minute;
        }
    }
}

TEST(ReceivedLogBudget, ManyBuddiesShareTheBytesInAllAndTheLastStillGetsItsPart)
{
    Budget budget;
    constexpr int kSenders = 12;
    std::vector<std::size_t> logged(kSenders);
    for (int i = 0; i < 100; ++i)
        for (int sender = 0; sender < kSenders; ++sender)
            if (budget.Allow(SourceClass::kMarked, static_cast<std::uint64_t>(sender), kLongest, 1000))
                logged[sender] += kLongest;
    std::size_t total = 0;
    for (const std::size_t bytes : logged) total += bytes;
    EXPECT_LE(total, Budget::kMarked.bytesInAll);
    EXPECT_GE(total, Budget::kMarked.bytesInAll / 2);  // fair shares begin once half is used
    EXPECT_GT(logged.back(), 0u);
}
