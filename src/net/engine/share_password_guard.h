#pragma once
// Share passwords, checked per requesting address with growing delays: an address has a few wrong
// answers free, then each further wrong one makes it wait twice as long as the last before its next
// password is checked at all; its count is forgotten after a quiet hour. Strangers together have a cap
// a minute besides, so that guessing from many (or forged) addresses stays slow. The user's buddies and
// the addresses that gave the right password before are counted apart and pass that cap on their own
// delays: a crowd of guessers never locks the rightful user out. When more of those guess at once than
// their table holds, the newest are checked as strangers are. A marked address may be a forger's: its
// right password is never kept waiting and its waits stay a short pause, since whatever answers it gets
// go to the marked host, not to whoever forged its address.
#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

// What a checked password comes to (declared apart, so that the engine's face names it alone).
enum class SharePasswordVerdict {
    kRight,
    kWrong,
    kNotChecked,  // the address waits out its delay, or strangers reached their cap: no answer is due
};

class SharePasswordGuard {
public:
    static constexpr int kFreeWrong = 3;
    static constexpr DWORD kFirstDelayMs = 2000;
    static constexpr DWORD kLongestDelayMs = 15 * 60 * 1000;
    static constexpr DWORD kLongestMarkedPauseMs = 2000;
    static constexpr DWORD kForgetMs = 60 * 60 * 1000;
    static constexpr int kStrangersWrongPerMinute = 60;
    static constexpr std::size_t kMaxAddresses = 1024;
    static constexpr std::size_t kMaxFavoured = 256;

    using Verdict = SharePasswordVerdict;

    explicit SharePasswordGuard(std::size_t maxAddresses = kMaxAddresses,
                                std::size_t maxFavoured = kMaxFavoured);

    // Checks given against the stored password (both in their scrambled form, compared whole) unless the
    // address must wait; a wrong one is counted. buddy: the user marked the sender. now: ticks in ms.
    Verdict Check(std::uint32_t address, const std::string& given, const std::string& stored, bool buddy,
                  DWORD now);

    // TRUE once for each minute in which strangers reached their cap (for telling the user).
    bool TakeCapReached();

    // How long an address waits after its wrong-th wrong answer; a marked one at most a short pause.
    static DWORD DelayAfter(int wrong, bool marked = false);

private:
    struct Tries {
        int wrong = 0;
        DWORD lastWrong = 0;
    };
    // The tries of a bounded number of addresses. An address that waits is never forgotten before its
    // delay ends, or guessing from many addresses would free it. A table that keepsCounts forgets no
    // wrong answer before the hour is over: its addresses have no cap in all to slow them otherwise.
    class TriesTable {
    public:
        TriesTable(std::size_t maxAddresses, bool keepsCounts)
            : m_maxAddresses(maxAddresses), m_keepsCounts(keepsCounts)
        {
        }
        // The address's tries, made when there is room; null when the table is full of addresses it
        // may not forget.
        Tries* Of(std::uint32_t address, DWORD now);
        void Forget(std::uint32_t address) { m_tries.erase(address); }

    private:
        std::size_t m_maxAddresses;
        bool m_keepsCounts;
        std::unordered_map<std::uint32_t, Tries> m_tries;
    };

    static bool Waits(const Tries& tries, DWORD now, bool marked = false);
    static bool Forgotten(const Tries& tries, DWORD now);
    bool Succeeded(std::uint32_t address) const;
    void RememberSuccess(std::uint32_t address);
    bool StrangersCapped(DWORD now) const;

    TriesTable m_strangers;
    TriesTable m_favoured;
    std::size_t m_maxFavoured;
    std::list<std::uint32_t> m_succeeded;  // the latest first
    DWORD m_minuteStart = 0;
    int m_strangersWrong = 0;
    bool m_capReached = false;
};
