/*
 * Checks a list of buddy groups through its life: rebuilt from stored fixed-size records plus memo
 * names, written back to bytes, and edited by position. Beside the list, the settings hold two
 * maps from group name to position, one for all groups and one for groups with an address range,
 * and edits must keep both in step with the list. Tests begin with RebuildBuddyGroups on fresh
 * settings, then call the writers and compare the list, the maps and the return values.
 */
#include "common/buddy_groups.h"

#include "common/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Lays the records end to end, as the stored value has them. Only the name is set here. It is
// copied without a length check, so a test name must fit the field with its NUL.
std::vector<BYTE> StoredValue(const std::vector<std::string>& names)
{
    std::vector<BuddyGroupRecord> records;
    for (const std::string& name : names) {
        BuddyGroupRecord record;
        std::strcpy(record.name, name.c_str());
        records.push_back(record);
    }
    std::vector<BYTE> value(records.size() * kBuddyGroupRecordSize);
    std::memcpy(value.data(), records.data(), value.size());
    return value;
}

std::vector<std::string> Names(const CSettings& settings)
{
    std::vector<std::string> names;
    for (const BuddyGroupRecord& record : settings.MemberGroups)
        names.emplace_back(record.name);
    return names;
}

// The indexes agree with the list: one entry per record at its position, ranges only where both bounds are
// set.
void ExpectIndexesMatchList(const CSettings& settings)
{
    // Equal sizes together with a successful lookup of every record below mean that no entry for a
    // removed or renamed group can linger.
    ASSERT_EQ(settings.groupNameIndex.size(), settings.MemberGroups.size());
    std::size_t ranged = 0;
    for (std::size_t i = 0; i < settings.MemberGroups.size(); ++i) {
        const BuddyGroupRecord& record = settings.MemberGroups[i];
        // Positions are stored as decimal text. A missing name makes at() throw, which also fails
        // the test.
        EXPECT_EQ(settings.groupNameIndex.at(record.name), std::to_string(i)) << record.name;
        EXPECT_EQ(FindBuddyGroup(settings, record.name), static_cast<int>(i));
        if (record.ipFrom != 0 && record.ipTo != 0) {
            ++ranged;
            EXPECT_EQ(settings.rangeGroupNameIndex.at(record.name), std::to_string(i));
        }
    }
    // Comparing the count catches range entries whose group no longer has both bounds, which the
    // loop itself would not notice.
    EXPECT_EQ(settings.rangeGroupNameIndex.size(), ranged);
}

struct RebuildCase {
    const char* what;
    std::vector<std::string> stored;
    // Zero bytes added behind the records, to give a value whose size is not a multiple of the
    // record size.
    int extraBytes;
    std::vector<std::string> memoGroups;  // distinct, in the stored order
    std::vector<std::string> expected;
};

// GoogleTest finds this overload by argument type and uses it to describe the parameter, instead
// of dumping the raw bytes of the struct.
void PrintTo(const RebuildCase& c, std::ostream* os)
{
    *os << c.what;
}

class BuddyGroupRebuild : public ::testing::TestWithParam<RebuildCase> {};

TEST_P(BuddyGroupRebuild, FixedAndMemoGroupsAreAppendedInOrder)
{
    const RebuildCase& c = GetParam();
    CSettings settings;
    std::vector<BYTE> value = StoredValue(c.stored);
    // One extra byte after one record gives 448 + 1 = 449 bytes.
    value.resize(value.size() + c.extraBytes);
    RebuildBuddyGroups(settings, value.data(), value.size(), c.memoGroups);

    EXPECT_EQ(Names(settings), c.expected);
    for (const BuddyGroupRecord& record : settings.MemberGroups) {
        EXPECT_EQ(record.memberCount, 0);
        // Holds for loaded records as well as for those the rebuild adds.
        EXPECT_EQ(record.stateFlag, 1) << record.name;
    }
    ExpectIndexesMatchList(settings);
}

// Stored groups keep their order, missing fixed groups follow, and memo groups come last. 自己 is
// added only when there is no stored value at all: the 449-byte value loads nothing, yet does not
// count as a first start. Empty memo names and names already in the list are skipped. The tests
// are named by index because GoogleTest does not accept spaces in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuddyGroupRebuild,
    ::testing::Values(RebuildCase{"first start", {}, 0, {}, {"我的好友", "自己", "黑名单"}},
                      RebuildCase{"only the black list", {"黑名单"}, 0, {}, {"黑名单", "我的好友"}},
                      RebuildCase{
                          "black list missing", {"同事", "我的好友"}, 0, {}, {"同事", "我的好友", "黑名单"}},
                      RebuildCase{"449 bytes load nothing", {"同事"}, 1, {}, {"我的好友", "黑名单"}},
                      RebuildCase{"memo group without record",
                                  {"我的好友"},
                                  0,
                                  {"项目组", "我的好友", "", "组二"},
                                  {"我的好友", "黑名单", "项目组", "组二"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(BuddyGroupRecords, FixedGroupsOfAFirstStartAreExpanded)
{
    CSettings settings;
    RebuildBuddyGroups(settings, nullptr, 0, {});
    for (const BuddyGroupRecord& record : settings.MemberGroups) {
        EXPECT_EQ(record.collapsed, 0) << record.name;
        EXPECT_EQ(record.reserved1, 0);
        EXPECT_EQ(record.sortSetting, 0);
    }
    CSettings memo;
    // The memo group is appended behind the fixed ones, so back() below is that group.
    RebuildBuddyGroups(memo, nullptr, 0, {"项目组"});
    EXPECT_EQ(memo.MemberGroups.back().collapsed, 0);  // a memo group is created unfolded
}

TEST(BuddyGroupRecords, StoredValueKeepsEveryFieldButTheCount)
{
    CSettings settings;
    RebuildBuddyGroups(settings, nullptr, 0, {});
    // A reference into the list, valid only as long as nothing is added or removed.
    BuddyGroupRecord& friends = settings.MemberGroups[0];
    friends.collapsed = 1;
    friends.memberCount = 7;
    // Gives 13, which must come back whole as one number.
    friends.sortSetting = 8 + 5;
    friends.autoReceive = 11;
    friends.ipFrom = 0xC0A80001;
    friends.ipTo = 0xC0A800FF;
    std::strcpy(friends.soundFile, "/sounds/ding.wav");

    const std::vector<BYTE> value = StoreBuddyGroups(settings);
    // Three fixed groups at 448 bytes each, 1344 in all.
    ASSERT_EQ(value.size(), 3 * 448u);
    // Puts a word together from its least significant byte upwards, so the offsets below pin down
    // the stored layout independently of the struct. Bytes 0D 00 00 00 read as 13.
    auto word = [&](std::size_t offset) {
        return static_cast<std::uint32_t>(value[offset] | value[offset + 1] << 8 | value[offset + 2] << 16 |
                                          value[offset + 3] << 24);
    };
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(value.data())), "我的好友");
    EXPECT_EQ(word(52), 1u);            // collapsed
    EXPECT_EQ(word(56), 7u);            // member count, written as it is
    EXPECT_EQ(word(64), 1u);            // reserved word that stays 1
    EXPECT_EQ(word(432), 13u);          // sort setting
    EXPECT_EQ(word(436), 11u);          // automatic receipt
    EXPECT_EQ(word(440), 0xC0A80001u);  // range, first octet in the top byte
    EXPECT_EQ(word(444), 0xC0A800FFu);
    // The second record starts right after the first, with its name at offset 0.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(value.data()) + 448), "自己");

    CSettings loaded;
    RebuildBuddyGroups(loaded, value.data(), value.size(), {});
    ASSERT_EQ(Names(loaded), Names(settings));
    EXPECT_EQ(loaded.MemberGroups[0].memberCount, 0);  // never trusted from storage
    EXPECT_EQ(loaded.MemberGroups[0].collapsed, 1);
    EXPECT_EQ(loaded.MemberGroups[0].sortSetting, 13);
    EXPECT_STREQ(loaded.MemberGroups[0].soundFile, "/sounds/ding.wav");
    // The range map is not part of the stored value. It is built again on loading from the two
    // bounds in the record.
    EXPECT_EQ(loaded.rangeGroupNameIndex.at("我的好友"), "0");
}

TEST(BuddyGroupRecords, WritersKeepBothIndexesAtTheCurrentPositions)
{
    CSettings settings;
    RebuildBuddyGroups(settings, nullptr, 0, {});  // 我的好友, 自己, 黑名单
    ASSERT_TRUE(AppendBuddyGroup(settings, MakeBuddyGroupRecord("同事")));
    // The first bound is larger than the second here, and the group must still be entered in the
    // range map.
    ASSERT_TRUE(SetBuddyGroupRange(settings, 3, 0xC0A80064, 0xC0A8000A));
    ASSERT_TRUE(AppendBuddyGroup(settings, MakeBuddyGroupRecord("同学")));
    ExpectIndexesMatchList(settings);

    // Deleting the second group moves the ones behind it up.
    ASSERT_TRUE(RemoveBuddyGroup(settings, 1));
    // It was at position 3 behind the three fixed groups, and moves to 2 once position 1 is gone.
    EXPECT_EQ(FindBuddyGroup(settings, "同事"), 2);
    EXPECT_EQ(FindBuddyGroup(settings, "自己"), -1);
    ExpectIndexesMatchList(settings);

    ASSERT_TRUE(RenameBuddyGroup(settings, 2, "老同事"));
    // A rename must drop the old key and carry the range entry over to the new name, not just add
    // a second entry.
    EXPECT_EQ(settings.groupNameIndex.count("同事"), 0u);
    EXPECT_EQ(settings.rangeGroupNameIndex.at("老同事"), "2");
    ASSERT_TRUE(SwapBuddyGroups(settings, 2, 3));
    // The swap moves the ranged group from 2 to 3, so its entry has to change although its name
    // did not.
    EXPECT_EQ(settings.rangeGroupNameIndex.at("老同事"), "3");
    // Setting both bounds to zero clears the range, which removes the entry from the range map
    // only.
    ASSERT_TRUE(SetBuddyGroupRange(settings, 3, 0, 0));
    EXPECT_TRUE(settings.rangeGroupNameIndex.empty());
    ExpectIndexesMatchList(settings);
}

TEST(BuddyGroupRecords, WritersRefuseWhatTheNameRulesForbid)
{
    CSettings settings;
    RebuildBuddyGroups(settings, nullptr, 0, {});
    const std::vector<std::string> before = Names(settings);

    EXPECT_FALSE(RemoveBuddyGroup(settings, 0));  // 我的好友
    EXPECT_FALSE(RemoveBuddyGroup(settings, 2));  // 黑名单
    EXPECT_FALSE(RemoveBuddyGroup(settings, 3));  // no such position
    EXPECT_FALSE(RenameBuddyGroup(settings, 0, "好友"));
    EXPECT_FALSE(RenameBuddyGroup(settings, 1, "自己"));    // unchanged
    EXPECT_FALSE(RenameBuddyGroup(settings, 1, "黑名单"));  // taken
    EXPECT_FALSE(RenameBuddyGroup(settings, 1, "   "));     // empty
    EXPECT_FALSE(AppendBuddyGroup(settings, MakeBuddyGroupRecord("自己")));
    EXPECT_FALSE(AppendBuddyGroup(settings, MakeBuddyGroupRecord("同事 ")));  // untrimmed
    // The limit lies at 48 bytes: 49 are refused and 48 accepted.
    EXPECT_FALSE(AppendBuddyGroup(settings, MakeBuddyGroupRecord(std::string(49, 'x'))));
    EXPECT_TRUE(AppendBuddyGroup(settings, MakeBuddyGroupRecord(std::string(48, 'x'))));
    EXPECT_EQ(TrimGroupName("同事  "), "同事");

    // Only the 48-byte name was accepted, so the list has grown by exactly one.
    EXPECT_EQ(Names(settings).size(), before.size() + 1);
    // The earlier groups must still lead the list in the same order, which shows that the refused
    // calls changed no name. The old list is the shorter one, so the comparison stays within the
    // new one.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Names(settings).begin()));
}

TEST(BuddyGroupRecords, LookupRejectsAStalePositionAndScansByName)
{
    CSettings settings;
    RebuildBuddyGroups(settings, nullptr, 0, {});
    // Position 9 does not exist in a list of three. The indexed lookup must reject it and not fall
    // back to a search.
    settings.groupNameIndex["自己"] = "9";
    EXPECT_EQ(FindBuddyGroup(settings, "自己"), -1);
    settings.groupNameIndex.erase("自己");
    EXPECT_EQ(FindBuddyGroup(settings, "自己"), -1);
    // Succeeds with no index entry left, because this lookup goes through the list itself.
    EXPECT_EQ(LocateBuddyGroup(settings, "自己"), 1);
    EXPECT_EQ(LocateBuddyGroup(settings, "无此组"), -1);
}

}  // namespace
