#pragma once
// How many receives may run at once in the whole program, so that the descriptors they hold stay
// bounded: each holds a few (its connection, its save folder, the folder it fills and the file it
// writes). A receive past the bound waits until another ends.
#include <atomic>
#include <condition_variable>
#include <mutex>

class ReceiveSlots {
public:
    explicit ReceiveSlots(int count) : m_free(count) {}

    // Waits for a free slot while keepGoing holds; FALSE when it was cleared first.
    bool Acquire(const std::atomic<bool>& keepGoing);
    void Release();

private:
    std::mutex m_mutex;
    std::condition_variable m_freed;
    int m_free;
};

// The slots of this run.
ReceiveSlots& SharedReceiveSlots();

// A slot held for as long as the object lives (none when the wait was given up).
class ReceiveSlot {
public:
    ReceiveSlot(ReceiveSlots& slots, const std::atomic<bool>& keepGoing)
        : m_slots(slots), m_held(slots.Acquire(keepGoing))
    {
    }
    ~ReceiveSlot()
    {
        if (m_held) m_slots.Release();
    }
    ReceiveSlot(const ReceiveSlot&) = delete;
    ReceiveSlot& operator=(const ReceiveSlot&) = delete;

    bool Held() const { return m_held; }

private:
    ReceiveSlots& m_slots;
    bool m_held;
};
