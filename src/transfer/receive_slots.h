#pragma once
// How many receives may run at once, so that the descriptors they hold stay bounded (each holds a
// few: its connection, its save folder, the folder it fills and the file it writes), charged to the
// sender's address in the ledger of its class: strangers share a few slots, one address holds a few,
// and a buddy's receive finds room whatever strangers do. A receive the ledger pushes out to make room
// is stopped; one without room waits until another ends.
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

class ReceiveSlots {
public:
    explicit ReceiveSlots(SourceBounds bounds) : m_ledger(bounds) {}

    // Waits for a slot for a receive from sender while keepGoing holds; 0 when it was cleared first.
    // waiting is called once when the receive has to wait; stop is called (on another receive's thread)
    // when the slot is taken from it.
    SourceLedger::Item Acquire(DWORD sender, SourceClass sourceClass, const std::atomic<bool>& keepGoing,
                               std::function<void()> stop, const std::function<void()>& waiting = {});
    void Release(SourceLedger::Item slot);
    // Bytes arrived: the receive is the last of its class to be pushed out.
    void Touch(SourceLedger::Item slot);

private:
    std::mutex m_mutex;
    std::condition_variable m_freed;
    SourceLedger m_ledger;
    std::map<SourceLedger::Item, std::function<void()>> m_stops;
    SourceLedger::Item m_lastSlot = 0;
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
              [this, stop = std::move(stop)] {
                  m_pushedOut = true;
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
    bool PushedOut() const { return m_pushedOut; }
    void Touch() const
    {
        if (m_slot != 0) m_slots.Touch(m_slot);
    }

private:
    ReceiveSlots& m_slots;
    std::atomic<bool> m_pushedOut{false};
    SourceLedger::Item m_slot;
};
