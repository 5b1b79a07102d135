/*
 * Sends hand-made packets through the engine's packet filter and checks whether each one is
 * dropped and how many hosts are listed afterwards. A table pairs a change of the settings with a
 * command, a level and a sender status, and each row runs as a test of its own. The packets start
 * out with one sender, so a case is steered by filing that sender's MAC text under a group, an
 * address or a port. Settings must be in place before FilterPacket runs, because it decides and
 * records in the same call. The single tests behind the table also look at the answers the filter
 * sends, taken with TakeSent.
 */
#include "net/message_commands.h"
#include "support/engine_fixture.h"

#include <cctype>
#include <functional>
#include <ostream>
#include <string>

namespace {

struct FilterCase {
    const char* name;
    // May be null; the case then runs on the settings as SetUp left them.
    std::function<void(CSettings&)> setUp;
    DWORD command;
    int level;
    DWORD senderStatus;
    // The expected return of FilterPacket. TRUE does not mean that nothing was done: an entry can
    // be dropped and still be recorded, and the share listing test at the end gets TRUE together
    // with an answer.
    BOOL dropped;
    int listedAfter;  // buddies in the host list afterwards
};

class PacketFilterTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The cases change MemberGroups[1] directly, so the groups have to exist before a case's
        // setUp runs.
        AddBuddyGroups();
    }
    // The level also decides the MAC text. At level 0 it is empty, so nothing filed under
    // AABBCCDDEEFF can match a plain sender; at any other level the memo settings below find this
    // sender.
    MsgPacket Packet(DWORD command, int level, DWORD status)
    {
        MsgPacket packet;
        std::snprintf(packet.userName, sizeof packet.userName, "peer");
        std::snprintf(packet.hostName, sizeof packet.hostName, "PEERHOST");
        packet.address = inet_addr("198.18.0.2");
        packet.port = htons(2425);
        packet.extensionLevel = level;
        packet.command = command;
        packet.status = status;
        std::snprintf(packet.macText, sizeof packet.macText, "%s", level ? "AABBCCDDEEFF" : "");
        std::snprintf(packet.data, sizeof packet.data, "nick");
        // Four letters of "nick" and the closing NUL.
        packet.bodyLength = 5;
        return packet;
    }
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const FilterCase& test, std::ostream* out)
{
    *out << test.name;
}

void BlackListAll(CSettings& s)
{
    s.AllBlackList = 1;
}
// No address is filed here, and the rows that use it still expect a shake and a message to be
// dropped: for this group the MAC text alone is enough.
void MemoBlack(CSettings& s)
{
    s.memoGroupNames["AABBCCDDEEFF"] = kBlackListGroup;
}
// Group and address both fit the sender that Packet makes, so the group's permissions count as
// well as its refusals.
void Colleague(CSettings& s)
{
    s.memoGroupNames["AABBCCDDEEFF"] = "同事";
    s.memoAddresses["AABBCCDDEEFF"] = "198.18.0.2";
}
// The colleague's MAC text, filed at another address or port: the sender claims it, and gets every
// restriction of its group and none of its favours.
void ColleagueElsewhere(CSettings& s)
{
    s.memoGroupNames["AABBCCDDEEFF"] = "同事";
    s.memoAddresses["AABBCCDDEEFF"] = "198.18.0.3";
}
// The address still fits, so the port alone makes the difference: 2426 is filed, while Packet
// sends from 2425.
void ColleagueOnAnotherPort(CSettings& s)
{
    Colleague(s);
    s.memoPorts["AABBCCDDEEFF"] = "2426";
}

// In a group, an "own" field of 1 puts the group's rule in place of the system's. With
// ownRemoteAssist = 1 and remoteAssist left alone, assistance is refused. With ScreenShake = 0,
// ownShake = 1 and shake = 1, a colleague's shake passes although the system refuses it. Rows with
// a null setUp show the decision under the fixture's settings.
const FilterCase kFilterCases[] = {
    {"entry for plain clients only", nullptr, 0x2000001, 4, 0, TRUE, 0},
    {"plain entry while compatible", nullptr, 0x01, 0, 0, FALSE, 0},
    {"plain entry while not compatible", [](CSettings& s) { s.IPMsgCompatible = 0; }, 0x01, 0, 0, TRUE, 0},
    {"all black: entry recorded", BlackListAll, 0x01, 4, 0, TRUE, 1},
    {"all black, hidden: entry not recorded", [](CSettings& s) { s.AllBlackList = s.NoShowBlackUser = 1; },
     0x01, 4, 0, TRUE, 0},
    {"all black: exit passes", BlackListAll, 0x02, 4, 0, FALSE, 0},
    {"all black: answer passes", BlackListAll, 0x03, 4, 0, FALSE, 0},
    {"all black: invisible answer", BlackListAll, 0x03, 4, kStatusInvisible, TRUE, 0},
    {"all black, hidden: answer", [](CSettings& s) { s.AllBlackList = s.NoShowBlackUser = 1; }, 0x03, 4, 0,
     TRUE, 0},
    {"all black: message", BlackListAll, 0x20, 4, 0, TRUE, 0},
    {"memo black: exit", MemoBlack, 0x02, 4, 0, FALSE, 0},
    {"memo black: shake", MemoBlack, 0xd1, 4, 0, TRUE, 0},
    {"memo black: message", MemoBlack, 0x20, 4, 0, TRUE, 0},
    {"black group: share list", [](CSettings& s) { Colleague(s), s.MemberGroups[1].blackList = 1; }, 0x90, 4,
     0, TRUE, 0},
    {"black group: message", [](CSettings& s) { Colleague(s), s.MemberGroups[1].blackList = 1; }, 0x20, 4, 0,
     TRUE, 0},
    {"black group: assistance decided by its own words",
     [](CSettings& s) { Colleague(s), s.MemberGroups[1].blackList = 1; }, 0xb0, 4, 0, FALSE, 0},
    {"assistance refused by the group",
     [](CSettings& s) { Colleague(s), s.MemberGroups[1].ownRemoteAssist = 1; }, 0xb0, 4, 0, TRUE, 0},
    {"voice refused by the group", [](CSettings& s) { Colleague(s), s.MemberGroups[1].ownVoice = 1; }, 0xa0,
     4, 0, TRUE, 0},
    {"a claimant: voice refused by the group as at its address",
     [](CSettings& s) { ColleagueElsewhere(s), s.MemberGroups[1].ownVoice = 1; }, 0xa0, 4, 0, TRUE, 0},
    {"a claimant: pictures refused by the group", [](CSettings& s) { ColleagueElsewhere(s), s.MemberGroups[1].ownPictures = 1; },
     0xc0, 4, 0, TRUE, 0},
    {"a claimant: a black-listed group's message", [](CSettings& s) { ColleagueElsewhere(s), s.MemberGroups[1].blackList = 1; },
     0x20, 4, 0, TRUE, 0},
    {"another port: a black-listed group's message",
     [](CSettings& s) { ColleagueOnAnotherPort(s), s.MemberGroups[1].blackList = 1; }, 0x20, 4, 0, TRUE, 0},
    {"a claimant: shake allowed by the group only where it holds",
     [](CSettings& s) {
         // The same settings as in "shake allowed by the group", except for the filed address. The
         // group's permission does not hold for a claimant, so ScreenShake = 0 decides and the
         // shake is dropped.
         s.ScreenShake = 0, ColleagueElsewhere(s), s.MemberGroups[1].ownShake = 1, s.MemberGroups[1].shake = 1;
     },
     0xd1, 4, 0, TRUE, 0},
    {"a claimant: the group's assistance rule allows what the system allows",
     [](CSettings& s) { ColleagueElsewhere(s), s.MemberGroups[1].ownRemoteAssist = 1, s.MemberGroups[1].remoteAssist = 1; },
     0xb0, 4, 0, FALSE, 0},
    {"rooms refused by the group", [](CSettings& s) { Colleague(s), s.MemberGroups[1].ownJoinRoom = 1; },
     0xc5, 4, 0, TRUE, 0},
    {"pictures refused by the group", [](CSettings& s) { Colleague(s), s.MemberGroups[1].ownPictures = 1; },
     0xc0, 4, 0, TRUE, 0},
    {"shake follows the system setting", [](CSettings& s) { s.ScreenShake = 0; }, 0xd1, 4, 0, TRUE, 0},
    {"shake allowed by the group",
     [](CSettings& s) {
         s.ScreenShake = 0, Colleague(s), s.MemberGroups[1].ownShake = 1, s.MemberGroups[1].shake = 1;
     },
     0xd1, 4, 0, FALSE, 0},
    {"invisible sender's answer", nullptr, 0x03, 4, kStatusInvisible, TRUE, 0},
    {"invisible sender's answer that shows itself", nullptr, 0x4000003, 4, kStatusInvisible, FALSE, 0},
    {"visible entry while visible", nullptr, 0x01, 4, 0, FALSE, 0},
    {"entry while locally invisible is recorded", [](CSettings& s) { s.StatusValue |= kStatusInvisible; },
     0x01, 4, 0, TRUE, 1},
    {"answer while locally invisible is recorded", [](CSettings& s) { s.StatusValue |= kStatusInvisible; },
     0x03, 4, 0, TRUE, 1},
    {"unknown group lets everything through",
     [](CSettings& s) {
         // The address is filed too, so the sender is no mere claimant and the group name is what
         // this case turns on.
         s.memoGroupNames["AABBCCDDEEFF"] = "无";
         s.memoAddresses["AABBCCDDEEFF"] = "198.18.0.2";
     },
     0x20, 4, 0, FALSE, 0},
};

// Adds the table parameter to the fixture in a class of its own, so the TEST_F cases below can go
// on using PacketFilterTest without one.
class PacketFilterTableTest : public PacketFilterTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(PacketFilterTableTest, DecidesAndRecords)
{
    const FilterCase& test = GetParam();
    // Calling an empty std::function throws, so rows with a null setUp must be skipped here.
    if (test.setUp) test.setUp(settings);
    const MsgPacket packet = Packet(test.command, test.level, test.senderStatus);
    EXPECT_EQ(engine->FilterPacket(&packet), test.dropped);
    EXPECT_EQ(engine->Hosts().GetCount(), test.listedAfter);
}

// Test names may hold only letters, digits and underscores, so other characters become '_': "memo
// black: exit" turns into "memo_black__exit". Two case names that differ only in such characters
// would collide, and names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, PacketFilterTableTest, ::testing::ValuesIn(kFilterCases),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_F(PacketFilterTest, OwnEntryPassesTheBlackListAndIsNotRecorded)
{
    settings.AllBlackList = 1;
    MsgPacket packet = Packet(0x01, 4, 0);
    // Command, level and status are those of the table's "all black: entry recorded", which is
    // dropped. The local address is the whole difference.
    packet.address = engine->Manager()->m_localAddress;
    EXPECT_FALSE(engine->FilterPacket(&packet));
}

// The entry is still dropped, as for any sender while the user is invisible, but a group with
// stayVisible gets an answer sent to the address the entry came from.
TEST_F(PacketFilterTest, InvisibleUserAnswersGroupsThatSeeIt)
{
    settings.StatusValue |= kStatusInvisible;
    Colleague(settings);
    settings.MemberGroups[1].stayVisible = 1;
    const MsgPacket packet = Packet(0x01, 4, 0);
    EXPECT_TRUE(engine->FilterPacket(&packet));
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first.address, inet_addr("198.18.0.2"));
    // The low byte holds the command and the higher bits hold flags. The flag checked next is the
    // one in the table's 0x4000003 row, which lets an invisible sender's answer through.
    EXPECT_EQ(sent[0].second.command & 0xFF, 0x03u);
    EXPECT_TRUE(sent[0].second.command & 0x4000000);
}

TEST_F(PacketFilterTest, InvisibleSenderIsAnsweredAndTakenOffTheList)
{
    MsgPacket packet = Packet(0x03, 4, 0);
    EXPECT_FALSE(engine->FilterPacket(&packet));
    char mac[16] = "AABBCCDDEEFF";
    // FilterPacket lets the answer pass without listing its sender, so the test adds the buddy
    // itself. Otherwise the later count of 0 would prove nothing.
    engine->AddOrUpdateBuddy(&packet, 0x03, "nick", "", 4, 0, 0, mac, 0, 0, "2.5a");
    ASSERT_EQ(engine->Hosts().GetCount(), 1);

    packet = Packet(0x01, 4, kStatusInvisible);
    EXPECT_TRUE(engine->FilterPacket(&packet));
    EXPECT_EQ(engine->Hosts().GetCount(), 0);
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second.command & 0xFF, 0x03u);
}

TEST_F(PacketFilterTest, GroupWithOpenSharesGetsTheListingWithoutPassword)
{
    Colleague(settings);
    settings.MemberGroups[1].shareWithoutPassword = 1;
    // With a password set, a listing that is sent without asking for it can be put down to the
    // group's setting.
    std::snprintf(settings.FileSharePwd, sizeof settings.FileSharePwd, "secret");
    const MsgPacket packet = Packet(0x90, 4, 0);
    EXPECT_TRUE(engine->FilterPacket(&packet));
    // The walks have to be answered before TakeSent, so that the listing is among the packets
    // taken.
    AnswerShareWalks();
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second.command, 0x91u);
}

}  // namespace
