#include "platform/single_instance.h"

#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <memory>

TEST(SingleInstanceTest, ASecondStartIsRefusedAndKnocksOnTheFirst)
{
    auto first = std::make_unique<SingleInstance>("tovik_test_instance");
    SingleInstance second("tovik_test_instance");
    ASSERT_TRUE(first->Acquire(50));
    EXPECT_FALSE(second.Acquire(50));
    EXPECT_FALSE(second.BringRunningForward());  // nobody listens yet

    int knocks = 0;
    first->Listen([&] { ++knocks; });
    EXPECT_TRUE(second.BringRunningForward());
    PumpUntil([&] { return knocks != 0; });
    EXPECT_EQ(knocks, 1);

    // Once the first ends, the lock is free and its socket gone.
    first.reset();
    EXPECT_FALSE(second.BringRunningForward());
    EXPECT_TRUE(second.Acquire(50));
}
