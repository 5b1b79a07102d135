#pragma once
// How many receives may run at once in the whole program, and from one sender's address, so that the
// descriptors they hold stay bounded and one sender cannot take every turn: each receive holds a few
// (its connection, its save folder, the folder it fills and the file it writes). A receive past a
// bound waits until another ends.
#include "platform/win_types.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

class ReceiveSlots {
public:
    ReceiveSlots(int inAll, int perSender) : m_free(inAll), m_perSender(perSender) {}

    // Waits for a free slot for a receive from sender while keepGoing holds; FALSE when it was cleared
    // first.
    bool Acquire(DWORD sender, const std::atomic<bool>& keepGoing);
    void Release(DWORD sender);

private:
    std::mutex m_mutex;
    std::condition_variable m_freed;
    int m_free;
    const int m_perSender;
    std::map<DWORD, int> m_running;  // per sender, those with a receive running
};

// The slots of this run.
ReceiveSlots& SharedReceiveSlots();

// A slot held for as long as the object lives (none when the wait was given up).
class ReceiveSlot {
public:
    ReceiveSlot(ReceiveSlots& slots, DWORD sender, const std::atomic<bool>& keepGoing)
        : m_slots(slots), m_sender(sender), m_held(slots.Acquire(sender, keepGoing))
    {
    }
    ~ReceiveSlot()
    {
        if (m_held) m_slots.Release(m_sender);
    }
    ReceiveSlot(const ReceiveSlot&) = delete;
    ReceiveSlot& operator=(const ReceiveSlot&) = delete;

    bool Held() const { return m_held; }

private:
    ReceiveSlots& m_slots;
    DWORD m_sender;
    bool m_held;
};
