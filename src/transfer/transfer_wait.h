#pragma once
// The wait of a transfer thread for its socket, in one-second steps.
#include "platform/sockets.h"
#include "platform/win_types.h"

#include <cstdint>
#include <functional>

// 1 when the socket is ready; 0 after a quiet second, which report(false) hears; -1 on an error or
// once timeoutSteps quiet seconds have come in a row. A ready socket starts the count again.
int WaitForTransferSocket(SOCKET socket, bool forWrite, int timeoutSteps, int& quietSeconds,
                          const std::function<void(bool finished)>& report);

// Makes the socket blocking, each read waiting at most the one-second step: a read then stands in for
// WaitForTransferSocket, without a wait call before each.
bool ReadInSteps(SOCKET socket);

// TRUE at most once a second: when a second has passed since lastTick, which then becomes now.
bool ProgressDue(DWORD& lastTick);

// The least a transfer must move in each period: a peer that trickles is dropped, not only one that
// goes quiet.
struct MinimumTransferRate {
    std::uint64_t bytes = 32 << 10;
    DWORD periodMs = 30000;
};

// The least a transfer must bring: bytes in every period counted from its start, so that a sender that
// trickles is dropped, not only one that goes quiet.
class MinimumRate {
public:
    MinimumRate(std::uint64_t bytesPerPeriod, DWORD periodMs, DWORD now);
    // FALSE once a period has ended having brought fewer bytes than it must; total counts every byte so far.
    bool Keeps(std::uint64_t total, DWORD now);
    // Whether the period that Keeps last refused brought no byte at all: the sender went quiet.
    bool Silent(std::uint64_t total) const { return total == m_totalAtStart; }

private:
    std::uint64_t m_bytesPerPeriod;
    DWORD m_periodMs;
    DWORD m_periodStart;
    std::uint64_t m_totalAtStart = 0;
};
