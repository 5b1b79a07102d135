#pragma once
// How many receives may run at once, so that the descriptors they hold stay bounded (each holds a
// few: its connection, its save folder, the folder it fills and the file it writes), charged to the
// sender's address in the ledger of its class: strangers share a few slots, one address holds a few,
// and a buddy's receive finds room whatever strangers do. A receive the ledger pushes out to make room
// is stopped; one without room waits until another ends. Slots are fair over time: while a receive
// waits, a slot of its class or a lower one that brought less than the fair rate in its last period
// yields, so that slow senders cannot keep a newcomer waiting for as long as they trickle.
#include "net/source_ledger.h"
#include "platform/win_types.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

// The slots of a run: 4 per address, 8 for all strangers, 32 in all.
inline constexpr SourceBounds kReceiveSlotBounds{4, 8, 32};

// The least a slot must bring in each period to keep it while others wait: far below what a LAN gives
// each of the slots, far above the minimum rate that any receive must keep.
struct FairSlotRate {
    std::uint64_t bytes = 2 << 20;
    DWORD periodMs = 30000;
};

// Why a slot was taken from its receive.
enum class SlotLoss { kPushedOut, kYielded };

class ReceiveSlots {
public:
    explicit ReceiveSlots(SourceBounds bounds, FairSlotRate fair = {}) : m_ledger(bounds), m_bounds(bounds), m_fair(fair) {}

    // Waits for a slot for a receive from sender while keepGoing holds; 0 when it was cleared first.
    // waiting is called once when the receive has to wait; stop is called (on another receive's thread)
    // when the slot is taken from it.
    SourceLedger::Item Acquire(DWORD sender, SourceClass sourceClass, const std::atomic<bool>& keepGoing,
                               std::function<void(SlotLoss)> stop, const std::function<void()>& waiting = {});
    void Release(SourceLedger::Item slot);
    // The receive is alive with arrived bytes so far: it is the last of its class to be pushed out, and
    // its rate is measured for fairness.
    void Touch(SourceLedger::Item slot, std::uint64_t arrived);

private:
    struct Holder {
        std::function<void(SlotLoss)> stop;
        DWORD sender = 0;
        SourceClass sourceClass = SourceClass::kStranger;
        DWORD periodStart = 0;
        std::uint64_t bytesAtPeriodStart = 0;
        bool belowFair = false;  // its last whole period brought less than the fair rate
    };
    // A waiting receive from sender of that class asks the slowest slot that could make room for it to
    // yield, unless one was asked already and has not given its slot back.
    void AskToYield(DWORD sender, SourceClass sourceClass);

    std::mutex m_mutex;
    std::condition_variable m_freed;
    SourceLedger m_ledger;
    SourceBounds m_bounds;
    FairSlotRate m_fair;
    std::map<SourceLedger::Item, Holder> m_holders;
    SourceLedger::Item m_lastSlot = 0;
    SourceLedger::Item m_yielding = 0;
    std::uint64_t m_releases = 0;
};

// The slots of this run.
ReceiveSlots& SharedReceiveSlots();

// A slot held for as long as the object lives (none when the wait was given up).
class ReceiveSlot {
public:
    ReceiveSlot(ReceiveSlots& pool, DWORD sender, SourceClass sourceClass, const std::atomic<bool>& keepGoing,
                std::function<void()> stop, const std::function<void()>& waiting = {})
        : m_slots(pool),
          m_slot(pool.Acquire(
              sender, sourceClass, keepGoing,
              [this, stop = std::move(stop)](SlotLoss loss) {
                  m_loss = loss;
                  m_lost = true;
                  if (stop) stop();
              },
              waiting))
    {
    }
    ~ReceiveSlot()
    {
        if (m_slot != 0) m_slots.Release(m_slot);
    }
    ReceiveSlot(const ReceiveSlot&) = delete;
    ReceiveSlot& operator=(const ReceiveSlot&) = delete;

    bool Held() const { return m_slot != 0; }
    // The slot was taken from this receive to make room for another.
    bool PushedOut() const { return m_lost && m_loss == SlotLoss::kPushedOut; }
    // The slot was given up for a waiting receive, this one being slower than the fair rate.
    bool Yielded() const { return m_lost && m_loss == SlotLoss::kYielded; }
    void Touch(std::uint64_t arrived) const
    {
        if (m_slot != 0) m_slots.Touch(m_slot, arrived);
    }

private:
    ReceiveSlots& m_slots;
    std::atomic<bool> m_lost{false};
    SlotLoss m_loss = SlotLoss::kPushedOut;
    SourceLedger::Item m_slot;
};
