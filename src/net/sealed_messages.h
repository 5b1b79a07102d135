#pragma once
// The sealed messages this side sent and whose read notice has not come yet. A read notice counts
// only for one of them, once; the oldest are forgotten when many wait, so a host cannot make the
// program keep or log anything for notices it was never asked for. Each keeps the gist the sender's
// window gave it, so that the line telling of the notice can say which message was opened.
#include "platform/win_types.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <tuple>

class SentSealedMessages {
public:
    // Addresses and ports in network order, as in the packet records. Adding one twice keeps the first.
    void Add(DWORD address, DWORD port, DWORD packetNumber, std::string gist = {});
    // The message's gist, and the message forgotten, when that host was sent that sealed message and
    // has not reported it yet; nothing otherwise.
    std::optional<std::string> Take(DWORD address, DWORD port, DWORD packetNumber);

    static constexpr std::size_t kMaxWaiting = 4096;

private:
    using Key = std::tuple<DWORD, DWORD, DWORD>;
    std::map<Key, std::string> m_waiting;
    std::deque<Key> m_order;  // oldest first; may hold keys already taken
};
