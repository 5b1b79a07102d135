#include "transfer/receive_slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr DWORD Address(int n)
{
    return 0x0A000000u + static_cast<DWORD>(n);
}

// A crowd of strangers and listed hosts holds every slot (no part kept for marked hosts here): a
// buddy's receive gets one at once, taken from a stranger, whose receive is stopped.
TEST(ReceiveSlots, ABuddysReceiveTakesItsSlotFromALowerClass)
{
    ReceiveSlots pool(SourceBounds{2, 3, 6, 0});
    const std::atomic<bool> keepGoing{true};
    std::vector<int> stopped;
    std::vector<SourceLedger::Item> held;
    for (int n = 1; n <= 3; ++n)
        held.push_back(pool.Acquire(Address(n), SourceClass::kStranger, keepGoing, [&stopped, n] { stopped.push_back(n); }));
    for (int n = 4; n <= 6; ++n)
        held.push_back(pool.Acquire(Address(n), SourceClass::kListed, keepGoing, [&stopped, n] { stopped.push_back(n); }));
    for (const SourceLedger::Item slot : held) EXPECT_NE(slot, 0u);
    EXPECT_TRUE(stopped.empty());

    EXPECT_NE(pool.Acquire(Address(9), SourceClass::kMarked, keepGoing, [] {}), 0u);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_LE(stopped[0], 3);  // a stranger's
}

// A receive without room waits, says so once, and takes the slot that another gives back; a wait given
// up takes nothing.
TEST(ReceiveSlots, AReceiveWithoutRoomWaitsForOneToEnd)
{
    ReceiveSlots pool(SourceBounds{1, 1, 2});
    const std::atomic<bool> keepGoing{true};
    const SourceLedger::Item first = pool.Acquire(Address(1), SourceClass::kMarked, keepGoing, [] {});
    ASSERT_NE(pool.Acquire(Address(2), SourceClass::kMarked, keepGoing, [] {}), 0u);

    std::atomic<int> waits{0};
    std::atomic<SourceLedger::Item> third{0};
    std::thread waiting([&] { third = pool.Acquire(Address(3), SourceClass::kStranger, keepGoing, [] {}, [&] { ++waits; }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(third, 0u);
    EXPECT_EQ(waits, 1);
    pool.Release(first);
    waiting.join();
    EXPECT_NE(third, 0u);
    EXPECT_EQ(waits, 1);
    pool.Release(third);
    ASSERT_NE(pool.Acquire(Address(5), SourceClass::kMarked, keepGoing, [] {}), 0u);

    std::atomic<bool> stop{true};
    std::atomic<SourceLedger::Item> fourth{1};
    std::thread stopped([&] { fourth = pool.Acquire(Address(4), SourceClass::kStranger, stop, [] {}); });
    stop = false;
    stopped.join();
    EXPECT_EQ(fourth, 0u);
}

}  // namespace
