/*
 * Draws 100000 ids: each must be at least 1000, and fewer than 1000 may be repeats.
 */
#include "common/random_id.h"

#include <gtest/gtest.h>

#include <set>

TEST(RandomId, NeverBelowOneThousandAndRarelyRepeated)
{
    std::set<DWORD> seen;
    for (int i = 0; i < 100000; ++i) {
        const DWORD id = MakeRandomId();
        ASSERT_GE(id, 1000u);
        seen.insert(id);
    }
    EXPECT_GT(seen.size(), 99000u);
}
