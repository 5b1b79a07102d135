#pragma once
// How much the automatic receive may still write: each sender (by address) may bring its limits of
// files and bytes within a rolling hour, and all senders together twice those limits, however many
// offers they send and whichever chat window takes them. A receive reserves what it may take before it
// starts and settles at its end, giving back what it did not use. One object serves the whole run;
// every call may come from any thread.
#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

struct ReceiveAmount {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
};

class AutoReceiveBudget {
public:
    // Seconds of a clock that never goes back.
    using Clock = std::function<std::int64_t()>;
    static constexpr std::int64_t kWindowSeconds = 3600;

    explicit AutoReceiveBudget(Clock clock = {});

    // What sender may still take now under perSender limits: the least of its own and the shared rest.
    ReceiveAmount Left(DWORD sender, ReceiveAmount perSender);
    // Takes amount from what sender may still take; 0 when it does not fit, else the reservation's id.
    std::uint64_t Reserve(DWORD sender, ReceiveAmount amount, ReceiveAmount perSender);
    // The reserved receive ended having written used: the rest goes back. Settling 0 does nothing.
    void Settle(std::uint64_t reservation, ReceiveAmount used);

private:
    struct Taken {
        std::uint64_t id = 0;
        DWORD sender = 0;
        std::int64_t time = 0;  // of the reservation, then of its settling
        ReceiveAmount amount;
        bool settled = false;
    };

    ReceiveAmount LeftLocked(DWORD sender, ReceiveAmount perSender);

    Clock m_clock;
    std::mutex m_mutex;
    std::vector<Taken> m_taken;
    std::uint64_t m_lastId = 0;
};

// The budget of this run, shared by every chat window.
AutoReceiveBudget& SharedAutoReceiveBudget();
