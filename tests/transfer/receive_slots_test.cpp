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
        held.push_back(pool.Acquire(Address(n), SourceClass::kStranger, keepGoing, [&stopped, n](SlotLoss) { stopped.push_back(n); }));
    for (int n = 4; n <= 6; ++n)
        held.push_back(pool.Acquire(Address(n), SourceClass::kListed, keepGoing, [&stopped, n](SlotLoss) { stopped.push_back(n); }));
    for (const SourceLedger::Item slot : held) EXPECT_NE(slot, 0u);
    EXPECT_TRUE(stopped.empty());

    EXPECT_NE(pool.Acquire(Address(9), SourceClass::kMarked, keepGoing, [](SlotLoss) {}), 0u);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_LE(stopped[0], 3);  // a stranger's
}

// A receive without room waits, says so once, and takes the slot that another gives back; a wait given
// up takes nothing.
TEST(ReceiveSlots, AReceiveWithoutRoomWaitsForOneToEnd)
{
    ReceiveSlots pool(SourceBounds{1, 1, 2});
    const std::atomic<bool> keepGoing{true};
    const SourceLedger::Item first = pool.Acquire(Address(1), SourceClass::kMarked, keepGoing, [](SlotLoss) {});
    ASSERT_NE(pool.Acquire(Address(2), SourceClass::kMarked, keepGoing, [](SlotLoss) {}), 0u);

    std::atomic<int> waits{0};
    std::atomic<SourceLedger::Item> third{0};
    std::thread waiting([&] { third = pool.Acquire(Address(3), SourceClass::kStranger, keepGoing, [](SlotLoss) {}, [&] { ++waits; }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(third, 0u);
    EXPECT_EQ(waits, 1);
    pool.Release(first);
    waiting.join();
    EXPECT_NE(third, 0u);
    EXPECT_EQ(waits, 1);
    pool.Release(third);
    ASSERT_NE(pool.Acquire(Address(5), SourceClass::kMarked, keepGoing, [](SlotLoss) {}), 0u);

    std::atomic<bool> stop{true};
    std::atomic<SourceLedger::Item> fourth{1};
    std::thread stopped([&] { fourth = pool.Acquire(Address(4), SourceClass::kStranger, stop, [](SlotLoss) {}); });
    stop = false;
    stopped.join();
    EXPECT_EQ(fourth, 0u);
}

// Slots are fair over time: while a receive waits, a slot that brought less than the fair rate in its
// last whole period yields to it (a fast one keeps its slot, and so does a slot in its first period);
// a buddy's slow slot does not yield to a stranger.
TEST(ReceiveSlots, ASlowSlotYieldsToAWaitingReceive)
{
    ReceiveSlots pool(SourceBounds{2, 4, 2, 0}, FairSlotRate{1000, 100});
    const std::atomic<bool> keepGoing{true};
    std::atomic<int> fastLost{0}, slowYielded{0};
    const SourceLedger::Item fast =
        pool.Acquire(Address(1), SourceClass::kListed, keepGoing, [&](SlotLoss) { ++fastLost; });
    const SourceLedger::Item slow = pool.Acquire(Address(2), SourceClass::kListed, keepGoing, [&](SlotLoss loss) {
        if (loss == SlotLoss::kYielded) ++slowYielded;
    });
    std::atomic<SourceLedger::Item> newcomer{0};
    std::thread waiting([&] { newcomer = pool.Acquire(Address(3), SourceClass::kListed, keepGoing, [](SlotLoss) {}); });
    pool.Touch(slow, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(slowYielded, 0) << "within its first period";
    pool.Touch(fast, 5000);
    pool.Touch(slow, 20);
    for (int wait = 0; wait < 50 && slowYielded == 0; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(slowYielded, 1);
    EXPECT_EQ(fastLost, 0);
    EXPECT_EQ(newcomer, 0u);
    pool.Release(slow);  // its receive ends and gives the slot back
    waiting.join();
    EXPECT_NE(newcomer, 0u);
    pool.Release(fast);

    // A buddy's slow slot and a stranger waiting: nothing yields.
    std::atomic<int> buddyLost{0};
    const SourceLedger::Item buddy =
        pool.Acquire(Address(4), SourceClass::kMarked, keepGoing, [&](SlotLoss) { ++buddyLost; });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pool.Touch(buddy, 1);
    std::atomic<bool> strangerWaits{true};
    std::atomic<SourceLedger::Item> stranger{1};
    std::thread strange([&] { stranger = pool.Acquire(Address(5), SourceClass::kStranger, strangerWaits, [](SlotLoss) {}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(buddyLost, 0);
    strangerWaits = false;
    strange.join();
    EXPECT_EQ(stranger, 0u);
    pool.Release(buddy);
    pool.Release(newcomer);
}

}  // namespace
