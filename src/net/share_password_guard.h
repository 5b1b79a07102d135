#pragma once
// Wrong share passwords, counted per requesting address and over all addresses: a few a minute are
// checked from each address, and once they are spent every further password from that address is
// refused without a check until its minute ends. All addresses together have a cap of their own, so
// that guessing from many addresses (or forged ones) stays slow too: once it is reached no password is
// checked until that minute ends.
#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

class SharePasswordGuard {
public:
    static constexpr int kWrongPerMinute = 5;
    static constexpr int kWrongPerMinuteInAll = 60;
    static constexpr std::size_t kMaxAddresses = 1024;

    explicit SharePasswordGuard(int wrongPerMinute = kWrongPerMinute,
                                int wrongPerMinuteInAll = kWrongPerMinuteInAll,
                                std::size_t maxAddresses = kMaxAddresses);

    // TRUE when given is the stored password (both in their scrambled form, compared whole), the address
    // still has wrong answers left and the cap over all addresses is not reached; a wrong one is counted.
    // An address not yet counted is refused unchecked while the table is full of addresses locked out.
    // now: the tick count in ms.
    bool Check(std::uint32_t address, const std::string& given, const std::string& stored, DWORD now);

    // TRUE once for each minute in which the cap over all addresses was reached (for telling the user).
    bool TakeCapReached();

private:
    struct Minute {
        DWORD start = 0;
        int wrong = 0;
    };

    static bool Running(const Minute& minute, DWORD now);
    static bool Locked(const Minute& minute, int cap, DWORD now);
    // The address's count, made when there is room; null when the table is full of locked addresses.
    Minute* CountOf(std::uint32_t address, DWORD now);
    static void CountWrong(Minute& minute, DWORD now);

    int m_wrongPerMinute;
    int m_wrongPerMinuteInAll;
    std::size_t m_maxAddresses;
    std::unordered_map<std::uint32_t, Minute> m_addresses;
    Minute m_all;
    bool m_capReached = false;
};
