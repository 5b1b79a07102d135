/*
 * Checks which logged messages belong to a peer or a chat room, first on values built in memory
 * and then on a real log file. The plain tests hand single users and headers to the matching
 * functions. The fixture queues messages under an overridden clock, has the writer put them on
 * disk, then reads them back and compares the texts found for several day ranges. Order matters
 * there: the clock is set before the writes that should carry its day, and the log is opened after
 * the last write.
 */
#include "chat/chat_history.h"

#include "chat/chat_log_writer.h"
#include "platform/clock.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kMarch7Noon = 1772884800;  // 2026-03-07 12:00:00 local
constexpr std::int64_t kDay = 86400;
// Day numbers and clock seconds have to move together: kMarch7 + 1 is the day of kMarch7Noon +
// kDay.
const int kMarch7 = DayNumber(DateTime{2026, 3, 7});

// Host and group are the same for each peer made here, so a case that says "PC2", "OTHER" or "朋友"
// differs from the peer on purpose.
BuddyRecord Buddy(const char* login, const char* identity, DWORD address)
{
    BuddyRecord buddy;
    std::strcpy(buddy.userName, login);
    std::strcpy(buddy.hostName, "PC");
    std::strcpy(buddy.displayName, login);
    std::strcpy(buddy.identity, identity);
    std::strcpy(buddy.peerGroup, "同事");
    buddy.address = address;
    buddy.port = 2425;
    return buddy;
}

TEST(ChatHistoryTest, TheDefaultFilterTiesUsersToThePeer)
{
    const BuddyRecord known = Buddy("li", "001122AABBCC", 5);
    const BuddyRecord plain = Buddy("li", "", 5);
    struct Case {
        const char* what;
        ChatLogUser user;
        bool ofKnown, ofPlain;
    };
    // For the peer with an identity that alone decides: the second user matches despite another
    // login, host and address, the third fails on its last letter though the rest agrees. For the
    // peer without one, a user that has an identity is refused, as the first case shows.
    for (const Case& c : std::vector<Case>{
             {"the same identity", {"li", "PC", "li", "同事", "001122AABBCC", 5}, true, false},
             {"the identity alone counts for a known peer", {"x", "OTHER", "x", "", "001122AABBCC", 9}, true, false},
             {"another identity", {"li", "PC", "li", "同事", "001122AABBCD", 5}, false, false},
             {"no identity: host, address and login", {"li", "PC", "li", "同事", "", 5}, false, true},
             {"no identity, another address", {"li", "PC", "li", "同事", "", 6}, false, false},
             {"no identity, another host", {"li", "PC2", "li", "同事", "", 5}, false, false},
             {"no identity, the display name does not count", {"小李", "PC", "li", "", "", 5}, false, true},
         }) {
        EXPECT_EQ(IsUserOfPeer(c.user, known, DefaultChatHistoryFilter(known)), c.ofKnown) << c.what;
        EXPECT_EQ(IsUserOfPeer(c.user, plain, DefaultChatHistoryFilter(plain)), c.ofPlain) << c.what;
    }
    ChatHistoryFilter byGroup = DefaultChatHistoryFilter(known);
    byGroup.groupEqual = TRUE;
    // The identity matches here, so the refusal comes from the group alone.
    EXPECT_FALSE(IsUserOfPeer({"li", "PC", "li", "朋友", "001122AABBCC", 5}, known, byGroup));
    EXPECT_TRUE(IsUserOfPeer({"li", "PC", "li", "", "001122AABBCC", 5}, known, byGroup)) << "an empty name is not compared";
}

TEST(ChatHistoryTest, PendingEntriesOfThePeer)
{
    const BuddyRecord known = Buddy("li", "001122AABBCC", 5);
    ChatLogHeader entry = MakeChatLogHeader(known, "li", "同事", "001122AABBCC", DefaultChatFont());
    EXPECT_TRUE(IsPendingEntryOfPeer(entry, known));
    // Only the port changes, from 2425; an equal identity is not enough for a pending entry.
    entry.port = 2426;
    EXPECT_FALSE(IsPendingEntryOfPeer(entry, known));
    const BuddyRecord plain = Buddy("li", "", 5);
    EXPECT_TRUE(IsPendingEntryOfPeer(MakeChatLogHeader(plain, "li", "", "", DefaultChatFont()), plain));
    EXPECT_FALSE(IsPendingEntryOfPeer(MakeChatLogHeader(Buddy("li", "", 6), "li", "", "", DefaultChatFont()), plain));
}

class ChatHistoryFileTest : public ::testing::Test {
protected:
    ChatHistoryFileTest() { state->path = path; }
    // The identity is passed apart from the peer because the room's record has an empty one and is
    // still logged under "77". The entry is written before the call returns, so a later clock
    // change cannot touch it.
    void Write(const BuddyRecord& peer, const char* identity, const std::string& text)
    {
        state->queue.push_back({MakeChatLogHeader(peer, peer.displayName, "同事", identity, DefaultChatFont()), text});
        WriteChatLogQueue(*state);
    }
    std::vector<std::string> Texts(const std::vector<std::uint32_t>& records) const
    {
        std::vector<std::string> texts;
        // Day separators are records too, recognised here by their colour.
        for (const std::uint32_t index : records)
            if (log.View(index).font.color != kChatLogSeparatorColor) texts.emplace_back(log.View(index).text);
        return texts;
    }

    ClockOverride clock{0, kMarch7Noon};
    const std::string path = FreshTestFolder() + "/tovik.tql";
    std::shared_ptr<ChatLogWriterState> state = std::make_shared<ChatLogWriterState>();
    ChatLogReader log;
};

TEST_F(ChatHistoryFileTest, ThePeersAndTheRoomsRecordsFromTheStartOfTheRange)
{
    const BuddyRecord li = Buddy("li", "001122AABBCC", 5);
    const BuddyRecord wang = Buddy("wang", "001122AABBDD", 6);
    Write(li, "001122AABBCC", "li day one\n");
    Write(wang, "001122AABBDD", "wang day one\n");
    Write(Buddy("群", "", 77), "77", "room day one\n");
    clock.SetLocalUnixSeconds(kMarch7Noon + kDay);
    Write(li, "001122AABBCC", "li day two\n");
    Write(Buddy("群", "", 77), "77", "room day two\n");
    ASSERT_TRUE(log.Open(path, ChatLogReader::DamagedTail::kCut));

    ChatHistoryFilter filter = DefaultChatHistoryFilter(li);
    struct Case {
        ChatLogRange range;
        int today;
        std::vector<std::string> li, room;
    };
    // The current day is an argument, not the clock, so one log can be viewed from later days.
    // Seen from 8 March, two days reach back to the 7th; seen from the 12th, today holds nothing
    // while the week still covers both days.
    for (const Case& c : std::vector<Case>{
             {ChatLogRange::kToday, kMarch7 + 1, {"li day two\n"}, {"room day two\n"}},
             {ChatLogRange::kTwoDays, kMarch7 + 1, {"li day one\n", "li day two\n"}, {"room day one\n", "room day two\n"}},
             {ChatLogRange::kToday, kMarch7 + 5, {}, {}},
             {ChatLogRange::kWeek, kMarch7 + 5, {"li day one\n", "li day two\n"}, {"room day one\n", "room day two\n"}},
         }) {
        filter.range = static_cast<int>(c.range);
        EXPECT_EQ(Texts(PeerHistoryRecords(log, li, filter, c.today)), c.li) << static_cast<int>(c.range);
        EXPECT_EQ(Texts(GroupHistoryRecords(log, 77, c.range, c.today)), c.room) << static_cast<int>(c.range);
    }
    // The separators that open the peer's days are shown with them.
    filter.range = static_cast<int>(ChatLogRange::kAllTime);
    // Four is two messages and a separator for each of their two days. The day passed is 7 March,
    // yet the records of the 8th count as well.
    EXPECT_EQ(PeerHistoryRecords(log, li, filter, kMarch7).size(), 4u);
}

TEST(ChatHistoryNoteTest, DamageIsToldInOneLine)
{
    EXPECT_EQ(ChatLogDamageNote({}), "");
    // Only the telling part is looked for, the number 120 or the count of places, so the rest of
    // the wording is free to change.
    EXPECT_NE(ChatLogDamageNote({{120, 40, true}}).find("120"), std::string::npos);
    EXPECT_NE(ChatLogDamageNote({{60, 10, false}, {300, 5, false}}).find("2 处"), std::string::npos);
}

}  // namespace
