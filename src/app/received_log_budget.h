#pragma once
// How many received messages of senders the user did not mark reach the chat log, whatever they
// announced: a few a minute from each address, and a bound for all of them together, so that a flood
// from many made-up senders cannot fill the disk. What is refused is still shown; only the log
// misses it.
#include "net/request_rate.h"
#include "platform/win_types.h"

#include <cstdint>

class ReceivedLogBudget {
public:
    static constexpr int kPerSender = 30;
    static constexpr int kInAll = 300;
    static constexpr DWORD kPeriodMs = 60000;
    static constexpr std::size_t kSendersTracked = 1024;

    // TRUE, and counted, when a message from the sender's address may go to the log at now (ms).
    bool Allow(std::uint64_t sender, DWORD now);

private:
    RequestRate m_perSender{kPerSender, kPeriodMs, kSendersTracked};
    RequestRate m_inAll{kInAll, kPeriodMs, 1};
};
