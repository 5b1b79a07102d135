#pragma once
// Wrong share passwords, counted per requesting address: a few a minute are checked, and once they
// are spent every further password from that address is refused without a check until the minute
// ends, so that guessing the password over the LAN stays slow.
#include "net/request_rate.h"

#include <cstdint>
#include <string>

class SharePasswordGuard {
public:
    static constexpr int kWrongPerMinute = 5;

    // TRUE when given is the stored password (both in their scrambled form, compared whole) and the
    // address still has wrong answers left; a wrong one is counted. now: the tick count in ms.
    bool Check(std::uint32_t address, const std::string& given, const std::string& stored, DWORD now);

private:
    RequestRate m_wrong{kWrongPerMinute, 60000, 1024};
};
