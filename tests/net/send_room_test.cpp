#include "net/send_room.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <set>
#include <string>

namespace {

constexpr std::size_t kFull = SendRoom::kUsualBuffer;

struct Room {
    std::set<DWORD> waiting;  // addresses the system would hold for an ARP answer
    std::set<DWORD> marked, listed;
    SendRoom room{[this](const HostId& to) {
                      return marked.count(to.address) != 0   ? SourceClass::kMarked
                             : listed.count(to.address) != 0 ? SourceClass::kListed
                                                             : SourceClass::kStranger;
                  },
                  [this](DWORD address) { return waiting.count(address) != 0; }};
    static HostId To(const char* dotted)
    {
        HostId to;
        to.address = inet_addr(dotted);
        to.port = htons(2425);
        return to;
    }
};

struct RoomCase {
    const char* what;
    const char* to;  // 198.18.0.1 stranger, .2 listed, .3 marked; .9 resolves, the others wait
    std::size_t unsent;
    bool allowed;
};

}  // namespace

// Whatever buffer the system granted (the usual 2 MB, the 208 KB of a stock system that refuses more,
// or more than asked), strangers and listed hosts keep to their shares of it and marked hosts have the
// rest; a size the system did not tell changes nothing.
TEST(SendRoomTest, HostsNotKnownToResolveKeepToTheirClassPartOfTheGrantedBuffer)
{
    const std::size_t strangers = kFull / 16, listed = kFull / 8;
    const RoomCase cases[] = {
        {"a stranger below its part", "198.18.0.1", strangers - 1, true},
        {"a stranger past its part", "198.18.0.1", strangers, false},
        {"a listed host past the strangers' part", "198.18.0.2", strangers, true},
        {"a listed host past its part", "198.18.0.2", listed, false},
        {"a marked host whose address waits, the buffer all but full", "198.18.0.3", kFull, true},
        {"an address that resolves, the buffer all but full", "198.18.0.9", kFull, true},
    };
    for (const std::size_t granted : {std::size_t{0}, kFull, std::size_t{212992}, std::size_t{16} << 20}) {
        const double scale = granted == 0 ? 1.0 : static_cast<double>(granted) / kFull;
        for (const RoomCase& c : cases) {
            Room r;
            r.room.SetBufferSize(granted);
            r.waiting = {inet_addr("198.18.0.1"), inet_addr("198.18.0.2"), inet_addr("198.18.0.3")};
            r.listed = {inet_addr("198.18.0.2")};
            r.marked = {inet_addr("198.18.0.3")};
            const auto unsent = static_cast<std::size_t>(static_cast<double>(c.unsent) * scale);
            EXPECT_EQ(r.room.Allows(Room::To(c.to), unsent, 1000), c.allowed) << c.what << ", granted " << granted;
            EXPECT_EQ(r.room.Refused(), c.allowed ? 0u : 1u) << c.what << ", granted " << granted;
        }
    }
}

// The system forgets an address it resolved (its table is full of a flood's), yet the host is there:
// it counts as resolving for a while after it was last seen so.
TEST(SendRoomTest, AnAddressSeenResolvedKeepsItsRoomForAWhile)
{
    Room r;
    const HostId colleague = Room::To("198.18.0.5");
    EXPECT_TRUE(r.room.Allows(colleague, kFull, 1000));
    r.waiting.insert(colleague.address);
    EXPECT_TRUE(r.room.Allows(colleague, kFull, 1000 + SendRoom::kResolvedForMs - 1));
    EXPECT_FALSE(r.room.Allows(colleague, kFull, 1000 + SendRoom::kResolvedForMs));
    r.waiting.insert(inet_addr("198.18.0.6"));
    EXPECT_FALSE(r.room.Allows(Room::To("198.18.0.6"), kFull, 1000)) << "never seen resolved";
}
