#include "transfer/receive_slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Two receives at once, one per sender: a third waits until one ends, a second of one sender waits
// though a slot is free, and a wait given up takes nothing.
TEST(ReceiveSlots, ReceivesBeyondTheBoundsWaitForOneToEnd)
{
    ReceiveSlots slots(2, 1);
    const std::atomic<bool> giveUp{false};
    std::atomic<bool> keepGoing{true};
    ASSERT_TRUE(slots.Acquire(1, keepGoing));
    EXPECT_FALSE(slots.Acquire(1, giveUp));
    ASSERT_TRUE(slots.Acquire(2, keepGoing));
    EXPECT_FALSE(slots.Acquire(3, giveUp));

    std::atomic<bool> third{false};
    std::thread waiting([&] { third = slots.Acquire(3, keepGoing); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(third);
    slots.Release(1);
    waiting.join();
    EXPECT_TRUE(third);
    EXPECT_FALSE(slots.Acquire(1, giveUp));

    // A stopped receive leaves its wait.
    std::atomic<bool> fourth{true};
    std::thread stopped([&] { fourth = slots.Acquire(4, keepGoing); });
    keepGoing = false;
    stopped.join();
    EXPECT_FALSE(fourth);
}

}  // namespace
