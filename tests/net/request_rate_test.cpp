#include "net/request_rate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Request {
    std::uint64_t key;
    DWORD at;
    bool allowed;
};

TEST(RequestRate, EachKeyIsAllowedAFewRequestsPerPeriod)
{
    struct Case {
        const char* what;
        std::vector<Request> requests;
    } const cases[] = {
        {"a burst is cut after the count", {{1, 0, true}, {1, 10, true}, {1, 20, true}, {1, 30, false}, {1, 999, false}}},
        {"a new period starts afresh", {{1, 0, true}, {1, 1, true}, {1, 2, true}, {1, 1000, true}, {1, 1001, true}}},
        {"keys count apart", {{1, 0, true}, {1, 0, true}, {1, 0, true}, {2, 0, true}, {1, 0, false}, {2, 0, true}}},
        {"the tick count wraps", {{1, 0xFFFFFF00, true}, {1, 0xFFFFFF01, true}, {1, 0xFFFFFF02, true},
                                  {1, 0x100, false}, {1, 0x300, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RequestRate rate(3, 1000);
        for (const Request& r : c.requests)
            EXPECT_EQ(rate.Allow(r.key, r.at), r.allowed) << "key " << r.key << " at " << r.at;
    }
}

// Work charged by its cost (the milliseconds a listing took): a key that spent its part waits for its
// next period, whatever it asks meanwhile; another key keeps its own.
TEST(RequestRate, ChargedWorkSpendsAKeysPartOfThePeriod)
{
    RequestRate work(1000, 10000);
    EXPECT_FALSE(work.Spent(1, 0));
    work.Charge(1, 0, 600);
    EXPECT_FALSE(work.Spent(1, 100));
    work.Charge(1, 100, 600);
    EXPECT_TRUE(work.Spent(1, 200));
    EXPECT_FALSE(work.Allow(1, 300));
    EXPECT_FALSE(work.Spent(2, 300));
    work.Charge(1, 400, -5);
    EXPECT_TRUE(work.Spent(1, 9999));
    EXPECT_FALSE(work.Spent(1, 10000));
    EXPECT_TRUE(work.Allow(1, 10000));
}

TEST(RequestRate, KeepsABoundedNumberOfKeysAndForgetsTheOldestPeriod)
{
    RequestRate rate(1, 1000, 4);
    for (std::uint64_t key = 0; key < 1000; ++key)
        EXPECT_TRUE(rate.Allow(key, static_cast<DWORD>(key)));
    EXPECT_EQ(rate.KeyCount(), 4u);
    // The latest keys are still within their period; the first went long ago.
    EXPECT_FALSE(rate.Allow(999, 999));
    EXPECT_TRUE(rate.Allow(0, 1000));
}

}  // namespace
