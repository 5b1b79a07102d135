#pragma once
// How many received messages of senders the user did not mark reach the chat log, whatever they
// announced, so that a flood from many made-up senders cannot fill the disk. Strangers and listed
// hosts draw on pools of their own each minute, so that strangers never cost a colleague its log: a
// small one shared by strangers and a large one of which each listed host has a fair share. Marked
// hosts are not counted here: their messages are always logged. What is refused is still shown; only
// the log misses it.
#include "net/source_ledger.h"
#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

class ReceivedLogBudget {
public:
    struct PoolBounds {
        int perSender;
        int inAll;
    };
    static constexpr PoolBounds kStrangers{30, 300};
    // A colleague's 300 messages in a minute are all logged, with room to spare.
    static constexpr PoolBounds kListed{600, 3000};
    static constexpr DWORD kPeriodMs = 60000;
    static constexpr std::size_t kSendersTracked = 4096;

    // TRUE, and counted, when a message from sender (its address; one key for all hosts claiming one
    // mark) of that class may go to the log at now (ms). A marked class is always allowed.
    bool Allow(SourceClass sourceClass, std::uint64_t sender, DWORD now);

private:
    struct Pool {
        explicit Pool(PoolBounds poolBounds) : bounds(poolBounds) {}
        bool Allow(std::uint64_t sender, DWORD now);

        PoolBounds bounds;
        DWORD start = 0;
        int used = 0;
        std::unordered_map<std::uint64_t, int> senders;  // what each logged in this period
    };
    Pool m_strangers{kStrangers};
    Pool m_listed{kListed};
};

// What the log missed since the user was last told, by the kind of sender.
struct UnloggedMessages {
    int strangers = 0;  // hosts not in the host list at that address and port
    int listed = 0;     // listed hosts
    int claimants = 0;  // hosts announcing the identity of a buddy the user filed, from elsewhere
    int Total() const { return strangers + listed + claimants; }
};
// The notice's text: how many messages were only shown, naming each kind of sender with its bound.
std::string UnloggedNoticeText(const UnloggedMessages& missed);
