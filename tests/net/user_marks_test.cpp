#include "net/user_marks.h"

#include "net/buddy_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A host is marked without a memo entry when the user wrote to it at that address and port, or when
// the identity listed there is a room member trusted at that address; another port of the same
// address, an unlisted sender or a member announced from elsewhere is not.
TEST(UserMarks, WritingOrARoomMemberListedAtTheSourceMarksIt)
{
    CBuddyList hosts;
    hosts.EnableIndex(kAddressIndex);
    std::vector<std::unique_ptr<BuddyRecord>> records;
    const auto list = [&](DWORD address, const char* identity) {
        records.push_back(std::make_unique<BuddyRecord>());
        records.back()->address = address;
        records.back()->port = 2425;
        std::strcpy(records.back()->identity, identity);
        hosts.Add(records.back().get());
    };
    list(1, "MEMBER");
    list(2, "MEMBER");    // the member's key announced from an address it is not trusted at
    list(3, "STRANGER");  // listed, in no room
    list(4, "");          // no identity to look for
    const UserMarks::RoomMemberTest roomMember = [](const std::string& key, DWORD address) {
        return (key == "MEMBER" && address == 1) || (key.empty() && address == 4);
    };
    UserMarks marks;
    HostId wroteTo;
    wroteTo.address = 5;
    wroteTo.port = 2425;
    marks.WroteTo(wroteTo);

    struct Case {
        DWORD address, port;
        bool marked;
    } const cases[] = {
        {5, 2425, true},  {5, 2426, false},  // the port the user wrote to only
        {1, 2425, true},  {1, 2426, false},  // the member where it is listed only
        {2, 2425, false}, {3, 2425, false}, {4, 2425, false}, {6, 2425, false},
    };
    for (const Case& c : cases) {
        HostId source;
        source.address = c.address;
        source.port = c.port;
        EXPECT_EQ(marks.Hold(source, &hosts, roomMember), c.marked) << c.address << ":" << c.port;
    }
    // Without the host list or the rooms, only the hosts written to are marked.
    HostId member;
    member.address = 1;
    member.port = 2425;
    EXPECT_FALSE(marks.Hold(member, nullptr, roomMember));
    EXPECT_FALSE(marks.Hold(member, &hosts, nullptr));
    EXPECT_TRUE(marks.Hold(wroteTo, nullptr, nullptr));
    for (const auto& record : records) hosts.Remove(record.get());
}
