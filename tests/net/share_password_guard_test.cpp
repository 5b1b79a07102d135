#include "net/share_password_guard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Answer {
    std::uint32_t address;
    const char* given;
    DWORD at;
    bool accepted;
};

TEST(SharePasswordGuard, FiveWrongAnswersAMinuteAreCheckedAndTheRestRefusedUnchecked)
{
    const char* W = "wrong";
    const char* R = "right";
    struct Case {
        const char* what;
        std::vector<Answer> answers;
    } const cases[] = {
        {"right answers are never counted",
         {{1, R, 0, true}, {1, R, 1, true}, {1, R, 2, true}, {1, R, 3, true}, {1, R, 4, true}, {1, R, 5, true},
          {1, R, 6, true}}},
        {"the sixth answer within a minute is refused even when right",
         {{1, W, 0, false}, {1, W, 1000, false}, {1, W, 2000, false}, {1, W, 3000, false}, {1, R, 4000, true},
          {1, W, 5000, false}, {1, R, 6000, false}, {1, R, 59999, false}}},
        {"a new minute checks again",
         {{1, W, 0, false}, {1, W, 1, false}, {1, W, 2, false}, {1, W, 3, false}, {1, W, 4, false},
          {1, R, 60000, true}}},
        {"addresses are counted apart",
         {{1, W, 0, false}, {1, W, 1, false}, {1, W, 2, false}, {1, W, 3, false}, {1, W, 4, false},
          {2, R, 5, true}, {1, R, 6, false}}},
        {"an empty answer to a password is wrong",
         {{1, "", 0, false}, {1, "", 1, false}, {1, "", 2, false}, {1, "", 3, false}, {1, "", 4, false},
          {1, R, 5, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SharePasswordGuard guard;
        for (const Answer& a : c.answers)
            EXPECT_EQ(guard.Check(a.address, a.given, R, a.at), a.accepted) << a.given << " at " << a.at;
    }
}

// Guessing from more addresses than the table holds frees no locked address: an address that is not
// locked makes room, and while every remembered address is locked a new one is refused unchecked.
TEST(SharePasswordGuard, ALockedAddressIsNeverForgottenBeforeItsLockEnds)
{
    const std::string right = "right";
    SharePasswordGuard guard(2, 1000, 3);
    const auto lock = [&](std::uint32_t address, DWORD at) {
        guard.Check(address, "wrong", right, at);
        guard.Check(address, "wrong", right, at);
    };
    lock(1, 0);
    lock(2, 100);
    guard.Check(3, "wrong", right, 200);  // one guess left
    for (std::uint32_t filler = 10; filler < 1100; ++filler)
        guard.Check(filler, "wrong", right, 300);  // each takes the place of the one before it
    EXPECT_FALSE(guard.Check(1, right, right, 400));
    EXPECT_FALSE(guard.Check(2, right, right, 400));
    lock(4, 500);  // now every address remembered is locked
    EXPECT_FALSE(guard.Check(5, right, right, 600));
    // Once the first lock has ended, its place is free again.
    EXPECT_TRUE(guard.Check(5, right, right, 60000));
    EXPECT_FALSE(guard.Check(2, right, right, 60000));
}

// All addresses together have a cap: once reached nothing is checked until its minute ends, and the user
// hears of it once.
TEST(SharePasswordGuard, WrongAnswersFromAllAddressesHaveACapAMinute)
{
    const std::string right = "right";
    SharePasswordGuard guard;
    for (int i = 0; i < SharePasswordGuard::kWrongPerMinuteInAll; ++i) {
        EXPECT_FALSE(guard.TakeCapReached());
        guard.Check(static_cast<std::uint32_t>(100 + i), "wrong", right, static_cast<DWORD>(i));
    }
    EXPECT_TRUE(guard.TakeCapReached());
    EXPECT_FALSE(guard.Check(1, right, right, 1000));
    EXPECT_FALSE(guard.Check(100, right, right, 59999));
    EXPECT_FALSE(guard.TakeCapReached());
    EXPECT_TRUE(guard.Check(1, right, right, 60000));
}

}  // namespace
