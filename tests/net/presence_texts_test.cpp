/*
 * Pins the exact texts the presence code sends, and the names, groups and identities it works out
 * for a host. The host list tests build a text from a filled list, parse it back and follow its
 * next start number until that returns to 0. The other tests fill settings or plain arguments by
 * hand, call one function and compare the result. Addresses and ports are in network byte order,
 * while the group ranges are in host order, so the expected numbers hold on a little-endian
 * machine.
 */
#include "net/engine/presence_texts.h"

#include "common/settings.h"
#include "net/buddy_identity.h"
#include "net/buddy_list.h"
#include "net/engine/host_list_text.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives the address in network byte order: fit for comparing with a record's address, not for
// ordering. Unreadable text yields INADDR_NONE, the same value as 255.255.255.255.
DWORD Ip(const char* dotted)
{
    return inet_addr(dotted);
}

// The caller owns the new record until it is added to a HostList, which discards it at the end.
// The texts are copied without a length check, so each must fit its field with the closing zero.
BuddyRecord* NewBuddy(const char* user, const char* host, const char* dotted, const char* nickname,
                      const char* group, DWORD options = 0)
{
    auto* record = new BuddyRecord;
    std::strcpy(record->userName, user);
    std::strcpy(record->hostName, host);
    record->address = Ip(dotted);
    // 2425 is 0x0979; swapped to network order it reads as 0x7909, the 30985 seen in the expected
    // texts.
    record->port = htons(2425);
    std::strcpy(record->displayName, nickname);
    std::strcpy(record->peerGroup, group);
    record->optionBits = options;
    return record;
}

struct HostList {
    CBuddyList list;
    HostList()
    {
        // Both indexes are switched on while the list is still empty, so no record is added before
        // they exist.
        list.EnableIndex(kNameIndex);
        list.EnableIndex(kAddressIndex);
    }
    ~HostList()
    {
        // Each record leaves the list before it is discarded, so the list never points at a dead
        // one. A null from GetAt(0) means the list is empty and ends the loop.
        while (BuddyRecord* record = list.GetAt(0)) {
            list.Remove(record);
            DiscardBuddy(record);
        }
    }
};

}  // namespace

TEST(HostListText, AnswerHasExactHeaderAndLinesAndReadsBack)
{
    HostList hosts;
    hosts.list.Add(NewBuddy("alice", "PC1", "198.18.0.1", "小张", "研发部", 0x200100));
    hosts.list.Add(NewBuddy("bob", "PC2", "198.18.0.2", "", ""));
    hosts.list.Add(NewBuddy("carol", "PC3", "198.18.0.3", "carol", "", 0x80000000));

    const std::string text = BuildHostListText(hosts.list, 0);
    // The header is the next start and the line count, each padded to five places. A line has
    // seven fields, each closed by \a, and an empty name or group is written as \b. The options
    // are printed as a signed number: 0x200100 gives 2097408, but 0x80000000 gives -2147483648.
    EXPECT_EQ(text, std::string("    0\a    3\a") +
                        "alice\aPC1\a2097408\a198.18.0.1\a30985\a小张\a研发部\a"
                        "bob\aPC2\a0\a198.18.0.2\a30985\a\b\a\b\a"
                        "carol\aPC3\a-2147483648\a198.18.0.3\a30985\acarol\a\b\a");

    HostListAnswer answer;
    ASSERT_TRUE(ParseHostListText(text.c_str(), answer));
    EXPECT_EQ(answer.nextStart, 0);
    EXPECT_EQ(answer.count, 3);
    EXPECT_EQ(answer.linesRead, 3);
    // Has to stop the test on failure, because the lines are indexed next.
    ASSERT_EQ(answer.lines.size(), 3u);
    EXPECT_STREQ(answer.lines[0].displayName, "小张");
    EXPECT_EQ(answer.lines[0].optionBits, 0x200100u);
    EXPECT_EQ(answer.lines[0].port, htons(2425));
    EXPECT_EQ(answer.lines[1].address, Ip("198.18.0.2"));
    EXPECT_STREQ(answer.lines[1].displayName, "");
    EXPECT_STREQ(answer.lines[1].peerGroup, "");
    EXPECT_EQ(answer.lines[2].optionBits, 0x80000000u);

    // From the middle, and from beyond the end (answered as the end, so nobody asks again).
    EXPECT_EQ(BuildHostListText(hosts.list, 2).substr(0, 12), "    0\a    1\a");
    // Start 7 lies past the three records, so the answer has no lines and a next start of 0.
    EXPECT_EQ(BuildHostListText(hosts.list, 7), "    0\a    0\a");
    // A negative start counts as 0, so all three lines come back.
    EXPECT_EQ(BuildHostListText(hosts.list, -4).substr(0, 12), "    0\a    3\a");
}

TEST(HostListText, LongListIsSplitBelowTheDatagramRoom)
{
    HostList hosts;
    char name[48];
    for (int i = 0; i < 400; ++i) {
        std::snprintf(name, sizeof name, "user-with-a-long-login-name-%03d", i);
        BuddyRecord* record = NewBuddy(name, "A-RATHER-LONG-COMPUTER-NAME", "198.18.1.1", "nick", "group");
        // All 400 records share one address; the differing ports keep their endpoints distinct.
        record->port = htons(static_cast<uint16_t>(3000 + i));
        hosts.list.Add(record);
    }
    const std::string first = BuildHostListText(hosts.list, 0);
    // A line here takes at most 90 bytes, about 36000 for the whole list. The first answer must
    // stop more than 80 bytes short of the room.
    EXPECT_LT(first.size() + 80, std::size_t(kHostListTextRoom));
    HostListAnswer answer;
    ASSERT_TRUE(ParseHostListText(first.c_str(), answer));
    ASSERT_GT(answer.count, 0);
    // The first answer starts at record 0, so the record to ask for next has the same number as
    // the lines already sent. As the count is above 0, this also proves that the list was split.
    EXPECT_EQ(answer.nextStart, answer.count);
    EXPECT_EQ(answer.linesRead, answer.count);

    int read = answer.count;
    while (answer.nextStart != 0) {
        // The old nextStart is used to build the text before the parser overwrites it. The loop
        // ends only if each answer moves the start on and the last one sets it to 0.
        ASSERT_TRUE(ParseHostListText(BuildHostListText(hosts.list, answer.nextStart).c_str(), answer));
        read += answer.linesRead;
    }
    EXPECT_EQ(read, 400);
}

TEST(HostListText, ParsingStopsAtIncompleteLinesAndSkipsBadAddresses)
{
    // Here count is what the header claims, linesRead is the number of complete lines found, and
    // kept is how many of those had a usable address. In the last case three lines are read and
    // none kept: unreadable text, the broadcast address and a multicast address. A header with
    // only one number fails, and its 5 is not reported as the next start.
    struct Case {
        const char* body;
        BOOL ok;
        int nextStart, count, linesRead;
        std::size_t kept;
    };
    const Case cases[] = {
        {"", FALSE, 0, 0, 0, 0},
        {"    5\a", FALSE, 0, 0, 0, 0},
        {"    0\a    1\aa\aPC\a0\a198.18.0.9\a30985\an\a", TRUE, 0, 1, 0, 0},  // group missing
        {"    0\a    2\aa\aPC\a0\a198.18.0.9\a30985\a\b\a\b\ab\aPC\a0\a", TRUE, 0, 2, 1, 1},
        {"    0\a    3\aa\aPC\a0\anot-an-address\a1\an\ag\a"
         "b\aPC\a0\a255.255.255.255\a1\an\ag\ac\aPC\a0\a224.0.0.1\a1\an\ag\a",
         TRUE, 0, 3, 3, 0},
    };
    for (const Case& c : cases) {
        HostListAnswer answer;
        EXPECT_EQ(ParseHostListText(c.body, answer), c.ok) << c.body;
        EXPECT_EQ(answer.nextStart, c.nextStart);
        EXPECT_EQ(answer.count, c.count);
        EXPECT_EQ(answer.linesRead, c.linesRead);
        EXPECT_EQ(answer.lines.size(), c.kept);
    }
    // Names longer than their fields are cut to 49 characters.
    const std::string longName(70, 'x');
    const std::string body =
        "    0\a    1\a" + longName + "\aPC\a256\a198.18.0.9\a30985\a" + longName + "\ag\a";
    HostListAnswer answer;
    ASSERT_TRUE(ParseHostListText(body.c_str(), answer));
    ASSERT_EQ(answer.lines.size(), 1u);
    EXPECT_EQ(std::string(answer.lines[0].userName), longName.substr(0, 49));
    EXPECT_EQ(std::string(answer.lines[0].displayName), longName.substr(0, 49));
    // The 70-character name is consumed whole although only 49 characters are stored, so the
    // fields behind it stay in step and 256 is still read as the options.
    EXPECT_EQ(answer.lines[0].optionBits, 0x100u);
}

TEST(PresenceTexts, EntryAnswerDelayGrowsWithTheNetwork)
{
    struct Case {
        int buddies;
        const char* sender;
        UINT limit;
    };
    const Case cases[] = {
        {10, "198.19.5.5", 0x3FF},  {49, "198.19.5.5", 0x3FF},  {400, "198.18.0.77", 0x3FF},
        {50, "198.19.5.5", 0x7FF},  {100, "198.19.5.5", 0x7FF}, {299, "198.18.1.5", 0x7FF},
        {300, "198.19.5.5", 0xFFF},
    };
    for (const Case& c : cases) {
        // With all the low bits set in the random value, the result is the mask itself.
        EXPECT_EQ(EntryAnswerDelay(c.buddies, Ip(c.sender), Ip("198.18.0.1"), 0x7FFFFFFF), c.limit)
            << c.buddies << " " << c.sender;
        // The random value is masked, not capped: 0x12345 leaves 0x345 under each of the three
        // masks.
        EXPECT_EQ(EntryAnswerDelay(c.buddies, Ip(c.sender), Ip("198.18.0.1"), 0x12345), 0x12345 & c.limit);
    }
}

TEST(PresenceTexts, VisibilityListNamesTheIdentitiesOfStayVisibleGroups)
{
    CSettings settings;
    settings.ResetToDefaults();
    std::strcpy(settings.NICKNAMESTR_STR, "");
    std::strcpy(settings.GROUPNAMESTR_STR, "研发部");
    // Without a group marked stayVisible the whole body is empty, not just its last part.
    EXPECT_EQ(BuildVisibilityListBody(settings, "PC-01"), "");

    settings.MemberGroups.resize(3);
    std::strcpy(settings.MemberGroups[1].name, "同事");
    std::strcpy(settings.MemberGroups[2].name, "朋友");
    settings.MemberGroups[2].stayVisible = 1;
    // The index maps a group name to its position in MemberGroups, kept as text. Position 9 lies
    // beyond the three groups, so identities in that group must be skipped.
    settings.groupNameIndex = {{"同事", "1"}, {"朋友", "2"}, {"坏组", "9"}};
    settings.memoGroupNames = {{"001122AABBCC", "朋友"},
                               {"0011223344FF", "同事"},
                               {"AABBCCDDEEFF", "朋友"},
                               {"FFEEDDCCBBAA", "坏组"},
                               {"121212121212", "无此组"}};
    // Only the two identities of the stayVisible group remain, each followed by #. The empty
    // nickname is replaced by the host name passed in.
    EXPECT_EQ(BuildVisibilityListBody(settings, "PC-01"), "PC-01@##~@研发部@##~@001122AABBCC#AABBCCDDEEFF#");
    std::strcpy(settings.NICKNAMESTR_STR, "小张");
    EXPECT_EQ(BuildVisibilityListBody(settings, "PC-01"), "小张@##~@研发部@##~@001122AABBCC#AABBCCDDEEFF#");

    // Cut to the room of the datagram body.
    for (int i = 0; i < 2000; ++i)
        settings.memoGroupNames["K" + std::to_string(100000000000 + i)] = "朋友";
    // The added identities alone need 2000 times 14 bytes, 28000 in all, so the body is cut at
    // exactly 16283 bytes.
    EXPECT_EQ(BuildVisibilityListBody(settings, "PC-01").size(), 16283u);
}

TEST(PresenceTexts, AbsenceAnswerIsTheCurrentModeTextWhileAbsent)
{
    CSettings settings;
    settings.ResetToDefaults();
    settings.InitAbsenceModes();
    settings.ABSENCECHECK_STR = 0;
    EXPECT_EQ(AbsenceInfoAnswer(settings), "无离开模式");
    ASSERT_GT(settings.AbsenceModes.size(), 1u);
    std::strcpy(settings.AbsenceModes[1].text, "开会中,稍后回复");
    settings.ABSENCECHECK_STR = 1;
    settings.AbsenceIndex = 1;
    EXPECT_EQ(AbsenceInfoAnswer(settings), "开会中,稍后回复");
    // An index outside the mode list gives the same answer as not being absent.
    settings.AbsenceIndex = 99;
    EXPECT_EQ(AbsenceInfoAnswer(settings), "无离开模式");
    EXPECT_STREQ(kHostInfoAnswer, "Win32  ");
}

TEST(BuddyIdentity, MacFromArpCacheElseUserKey)
{
    HostId host;
    std::strcpy(host.hostName, "abc");
    host.address = Ip("192.168.1.10");
    const std::vector<ArpEntry> cache = {{Ip("192.168.1.10"), {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}}};
    EXPECT_EQ(ResolvePeerIdentity(host, nullptr, cache), "001A2B3C4D5E");
    EXPECT_EQ(ResolvePeerIdentity(host, nullptr, {}), "0A01A8C0B1YG");
    CSettings settings;
    std::strcpy(settings.GetMacStryle_STR, "3");
    // Under this setting the key starts with the host name instead, in capitals and filled up with
    // F to eight characters: abc becomes ABCFFFFF.
    EXPECT_EQ(ResolvePeerIdentity(host, &settings, {}), "ABCFFFFFB1YG");
}

TEST(BuddyIdentity, MemoNamesAndGroups)
{
    CSettings settings;
    settings.MemberGroups.resize(3);
    std::strcpy(settings.MemberGroups[0].name, "自己");
    std::strcpy(settings.MemberGroups[1].name, "一楼");
    settings.MemberGroups[1].ipFrom = 0xC6120020;  // 198.18.0.32
    settings.MemberGroups[1].ipTo = 0xC6120010;    // 198.18.0.16: ends in either order
    std::strcpy(settings.MemberGroups[2].name, "朋友");
    settings.groupNameIndex = {{"自己", "0"}, {"一楼", "1"}, {"朋友", "2"}};
    settings.rangeGroupNameIndex = {{"一楼", "1"}};
    settings.memoNickNames = {{"MEMO", "老王"}};
    settings.memoGroupNames = {{"MEMO", "朋友"}};
    // The memo name and group apply only while the host is at this address; the same identity
    // elsewhere is treated as a host without a memo.
    settings.memoAddresses = {{"MEMO", "198.18.0.20"}};

    struct Case {
        const char* identity;
        const char* address;
        DWORD command;
        const char* nickname;
        const char* displayName;
        const char* localGroup;
    };
    const Case cases[] = {
        {"OTHER", "198.18.0.99", 0x1, "wang", "wang", "我的好友"},
        {"OTHER", "198.18.0.20", 0x1, "wang", "wang", "一楼"},
        {"MEMO", "198.18.0.20", 0x1, "wang", "老王", "朋友"},  // the memo group beats the range
        {"MEMO", "198.18.0.20", 0x101, "wang[开会]", "老王[开会]", "朋友"},
        {"MEMO", "198.18.0.20", 0x001, "wang[开会]", "老王", "朋友"},  // not absent: no title
        {"MEMO", "198.18.0.20", 0x101, "[开会]", "老王", "朋友"},      // "[" must not lead
        {"OTHER", "198.18.0.1", 0x1, "me", "me", "自己"},
        // The memo's MAC text from another address: the host's own name and group.
        {"MEMO", "198.18.0.99", 0x1, "wang", "wang", "我的好友"},
        {"MEMO", "198.18.0.1", 0x1, "me", "me", "自己"},
    };
    for (const Case& c : cases) {
        BuddyRecord record;
        std::strcpy(record.identity, c.identity);
        std::strcpy(record.displayName, c.nickname);
        record.address = Ip(c.address);
        record.port = htons(2425);
        ApplyMemoNamesAndGroups(record, settings, c.command, c.nickname, Ip("198.18.0.1"));
        EXPECT_STREQ(record.displayName, c.displayName)
            << c.identity << " " << c.address << " " << c.nickname;
        EXPECT_STREQ(record.localGroup, c.localGroup) << c.identity << " " << c.address;
    }

    // An absence title that would not fit beside the memo name is left out.
    settings.memoNickNames["MEMO"] = std::string(45, 'm');
    BuddyRecord record;
    std::strcpy(record.identity, "MEMO");
    record.address = Ip("198.18.0.20");
    record.port = htons(2425);
    // The memo name has 45 characters and the title with its brackets 11, which makes 56, more
    // than the 49 a name can hold. The title is dropped whole, not cut.
    ApplyMemoNamesAndGroups(record, settings, 0x101, "w[longtitle]", 0);
    EXPECT_EQ(std::string(record.displayName), std::string(45, 'm'));
}
