#pragma once
// How many received messages reach the chat log, whatever their senders announced, so that a flood
// from many made-up senders cannot fill the disk. Each class draws on a pool of its own each minute, so
// that strangers never cost a colleague its log nor a crowd of colleagues a buddy its: a small one
// shared by strangers, a large one of which each listed host has a fair share, and for marked hosts one
// that no person typing meets, yet bounded, since anyone can forge a buddy's source address. What is
// refused is still shown; only the log misses it, and the user is told.
#include "net/source_ledger.h"
#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

class ReceivedLogBudget {
public:
    // Messages and their bytes (heading, text and file notice) a minute.
    struct PoolBounds {
        int perSender;
        int inAll;
        std::size_t bytesPerSender;
        std::size_t bytesInAll;
    };
    static constexpr std::size_t kKiB = 1024;
    static constexpr PoolBounds kStrangers{30, 300, 64 * kKiB, 512 * kKiB};
    // A colleague's 300 messages in a minute are all logged, with room to spare.
    static constexpr PoolBounds kListed{600, 3000, 512 * kKiB, 4096 * kKiB};
    // Nobody types 1,200 messages a minute, nor a megabyte (130 of the longest messages); ten buddies at
    // once still fit. A forger at a buddy's address writing the longest messages is held by the bytes.
    static constexpr PoolBounds kMarked{1200, 12000, 1024 * kKiB, 8192 * kKiB};
    static constexpr DWORD kPeriodMs = 60000;
    static constexpr std::size_t kSendersTracked = 4096;

    // TRUE, and counted, when a message of that many bytes from sender (its address; one key for all
    // hosts claiming one mark) of that class may go to the log at now (ms).
    bool Allow(SourceClass sourceClass, std::uint64_t sender, std::size_t bytes, DWORD now);

private:
    struct Used {
        int messages = 0;
        std::size_t bytes = 0;
    };
    struct Pool {
        explicit Pool(PoolBounds poolBounds) : bounds(poolBounds) {}
        bool Allow(std::uint64_t sender, std::size_t bytes, DWORD now);

        PoolBounds bounds;
        DWORD start = 0;
        Used used;
        std::unordered_map<std::uint64_t, Used> senders;  // what each logged in this period
    };
    Pool m_strangers{kStrangers};
    Pool m_listed{kListed};
    Pool m_marked{kMarked};
};

// What the log missed since the user was last told, by the kind of sender.
struct UnloggedMessages {
    int strangers = 0;  // hosts not in the host list at that address and port
    int listed = 0;     // listed hosts
    int claimants = 0;  // hosts announcing the identity of a buddy the user filed, from elsewhere
    int marked = 0;     // hosts the user marked, or whoever forged their address
    int Total() const { return strangers + listed + claimants + marked; }
};
// The notice's text: how many messages were only shown, naming each kind of sender with its bound.
std::string UnloggedNoticeText(const UnloggedMessages& missed);
