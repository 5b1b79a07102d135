#include "net/engine/share_password_guard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Verdict = SharePasswordGuard::Verdict;
constexpr Verdict kRight = Verdict::kRight;
constexpr Verdict kWrong = Verdict::kWrong;
constexpr Verdict kNotChecked = Verdict::kNotChecked;
const std::string kPassword = "right";

struct Try {
    std::uint32_t address;
    const char* given;
    DWORD at;
    Verdict verdict;
    bool buddy = false;
};

TEST(SharePasswordGuard, AnAddressWaitsLongerAfterEachWrongAnswer)
{
    const char* W = "wrong";
    const char* R = "right";
    struct Case {
        const char* what;
        std::vector<Try> tries;
    } const cases[] = {
        {"right answers are never counted",
         {{1, R, 0, kRight}, {1, R, 1, kRight}, {1, R, 2, kRight}, {1, R, 3, kRight}, {1, R, 4, kRight}}},
        {"three wrong answers are free, then the delays double",
         {{1, W, 0, kWrong},
          {1, W, 1, kWrong},
          {1, W, 2, kWrong},
          {1, R, 3, kNotChecked},
          {1, R, 2001, kNotChecked},
          {1, W, 2002, kWrong},
          {1, R, 5000, kNotChecked},
          {1, R, 6001, kNotChecked},
          {1, W, 6002, kWrong},
          {1, R, 14001, kNotChecked},
          {1, R, 14002, kRight}}},
        {"a right answer clears the count",
         {{1, W, 0, kWrong},
          {1, W, 1, kWrong},
          {1, R, 2, kRight},
          {1, W, 3, kWrong},
          {1, W, 4, kWrong},
          {1, R, 5, kRight}}},
        {"the count is forgotten after a quiet hour",
         {{1, W, 0, kWrong},
          {1, W, 1, kWrong},
          {1, W, 2, kWrong},
          {1, W, 2002, kWrong},
          {1, W, 6002, kWrong},
          {1, W, 6002 + SharePasswordGuard::kForgetMs, kWrong},
          {1, R, 6003 + SharePasswordGuard::kForgetMs, kRight}}},
        {"addresses are counted apart",
         {{1, W, 0, kWrong},
          {1, W, 1, kWrong},
          {1, W, 2, kWrong},
          {2, R, 3, kRight},
          {1, R, 4, kNotChecked}}},
        {"an empty answer to a password is wrong", {{1, "", 0, kWrong}, {1, R, 1, kRight}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SharePasswordGuard guard;
        for (const Try& t : c.tries)
            EXPECT_EQ(guard.Check(t.address, t.given, kPassword, t.buddy, t.at), t.verdict)
                << t.address << " " << t.given << " at " << t.at;
    }
    EXPECT_EQ(SharePasswordGuard::DelayAfter(200), SharePasswordGuard::kLongestDelayMs);
}

// Guessing from more addresses than the table holds frees no waiting address: one that does not wait
// makes room, and while every remembered address waits a new one is not checked.
TEST(SharePasswordGuard, AWaitingAddressIsNeverForgottenBeforeItsDelayEnds)
{
    SharePasswordGuard guard(3);
    const auto lock = [&](std::uint32_t address, DWORD at) {
        for (int i = 0; i < SharePasswordGuard::kFreeWrong; ++i)
            guard.Check(address, "wrong", kPassword, false, at);
    };
    lock(1, 0);
    lock(2, 100);
    guard.Check(3, "wrong", kPassword, false, 200);  // does not wait yet
    for (std::uint32_t filler = 10; filler < 40; ++filler)
        guard.Check(filler, "wrong", kPassword, false, 300);  // each takes the place of the one before it
    EXPECT_EQ(guard.Check(1, kPassword, kPassword, false, 400), kNotChecked);
    EXPECT_EQ(guard.Check(2, kPassword, kPassword, false, 400), kNotChecked);
    lock(4, 500);  // now every address remembered waits
    EXPECT_EQ(guard.Check(5, kPassword, kPassword, false, 600), kNotChecked);
    // Once the first delay has ended, its place is free again.
    EXPECT_EQ(guard.Check(5, kPassword, kPassword, false, 2000), kRight);
    EXPECT_EQ(guard.Check(2, kPassword, kPassword, false, 2000), kNotChecked);
}

// Strangers together have a cap a minute: once reached no stranger is checked until its minute ends and
// the user hears of it once. A buddy and an address that gave the right password before keep being
// checked, each on its own delays; the strangers' guesses never spend theirs.
TEST(SharePasswordGuard, StrangersHaveACapThatBuddiesAndEarlierSuccessesPass)
{
    SharePasswordGuard guard;
    constexpr std::uint32_t kEarlier = 7, kBuddy = 8, kFresh = 9;
    EXPECT_EQ(guard.Check(kEarlier, kPassword, kPassword, false, 0), kRight);
    for (int i = 0; i < SharePasswordGuard::kStrangersWrongPerMinute; ++i) {
        EXPECT_FALSE(guard.TakeCapReached());
        guard.Check(static_cast<std::uint32_t>(100 + i), "wrong", kPassword, false, static_cast<DWORD>(i));
    }
    EXPECT_TRUE(guard.TakeCapReached());
    EXPECT_EQ(guard.Check(kFresh, kPassword, kPassword, false, 1000), kNotChecked);
    EXPECT_EQ(guard.Check(100, kPassword, kPassword, false, 59999), kNotChecked);
    EXPECT_FALSE(guard.TakeCapReached());
    for (DWORD at = 1000; at < 1010; ++at) {
        EXPECT_EQ(guard.Check(kEarlier, kPassword, kPassword, false, at), kRight);
        EXPECT_EQ(guard.Check(kBuddy, kPassword, kPassword, true, at), kRight);
    }
    // Their own wrong answers still make them wait.
    for (int i = 0; i < SharePasswordGuard::kFreeWrong; ++i)
        EXPECT_EQ(guard.Check(kEarlier, "wrong", kPassword, false, 2000), kWrong);
    EXPECT_EQ(guard.Check(kEarlier, kPassword, kPassword, false, 2001), kNotChecked);
    EXPECT_EQ(guard.Check(kFresh, kPassword, kPassword, false, 60000), kRight);
}

// More buddies and earlier successes guessing than their table holds: the table forgets none of them
// before its count is over, so each meets its waits, and those without a place are checked as
// strangers under the strangers' cap.
TEST(SharePasswordGuard, FavouredGuessersBeyondTheirTableStillWait)
{
    constexpr std::size_t kFavoured = 4;
    constexpr std::uint32_t kGuessers = 10;
    SharePasswordGuard guard(1024, kFavoured);
    int checked = 0;
    for (DWORD at = 0; at < 60000; at += 10)
        checked += guard.Check(at / 10 % kGuessers, "wrong", kPassword, true, at) == kWrong;
    // Each favoured place: three free, then a marked address's pause of at most 2 s at a time.
    constexpr int kPerPlace = SharePasswordGuard::kFreeWrong + 60000 / SharePasswordGuard::kLongestMarkedPauseMs;
    EXPECT_LE(checked, static_cast<int>(kFavoured) * kPerPlace + SharePasswordGuard::kStrangersWrongPerMinute);
    EXPECT_GT(checked, static_cast<int>(kFavoured) * SharePasswordGuard::kFreeWrong);
}

// Wrong passwords forged from a buddy's address: its waits stay a short pause, and its user's right
// password is answered at once however many wrong ones come; an address that only succeeded before is
// no buddy and still waits.
TEST(SharePasswordGuard, ForgedWrongPasswordsNeverLockABuddyOut)
{
    SharePasswordGuard guard;
    constexpr std::uint32_t kBuddy = 8, kEarlier = 7;
    EXPECT_EQ(guard.Check(kEarlier, kPassword, kPassword, false, 0), kRight);
    int wrong = 0;
    for (DWORD at = 0; at < 600000; at += 5) {
        wrong += guard.Check(kBuddy, "forged", kPassword, true, at) == kWrong;
        guard.Check(kEarlier, "forged", kPassword, false, at);
        if (at % 10000 == 0) {
            EXPECT_EQ(guard.Check(kBuddy, kPassword, kPassword, true, at), kRight) << at;
        }
    }
    // A wrong one checked at least every pause: the buddy's own typo is told soon.
    EXPECT_GE(wrong, 600000 / static_cast<int>(SharePasswordGuard::kLongestMarkedPauseMs + 5));
    EXPECT_EQ(SharePasswordGuard::DelayAfter(200, true), SharePasswordGuard::kLongestMarkedPauseMs);
    EXPECT_EQ(guard.Check(kEarlier, kPassword, kPassword, false, 600000), kNotChecked);
}

}  // namespace
