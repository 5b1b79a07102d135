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

}  // namespace
