/*
 * Checks the group panel's rules as plain functions: values go in, and the returned number, record
 * or rectangle is compared. No window, engine or store is built. Drawing an id takes its source of
 * numbers and its test for held groups as callables, so the test fixes both and can count the
 * draws. The tests share no state and may run in any order.
 */
#include "groups/group_panel_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

TEST(GroupPanelRules, MessageModeCommands)
{
    // The modes do not follow the order of the command ids: 32951 gives 3 while 32949 gives 4, so
    // subtracting 32946 from the command would not do. -1 means the command sets no mode; 32950 is
    // such a gap inside the range.
    const std::vector<std::pair<UINT, int>> cases = {{32946, 0}, {32947, 1}, {32948, 2}, {32951, 3},
                                                     {32949, 4}, {32950, -1}, {32943, -1}};
    for (const auto& [command, mode] : cases)
        EXPECT_EQ(MessageModeOfCommand(command), mode) << command;
}

TEST(GroupPanelRules, NewIdsAvoidZeroAndHeldGroups)
{
    std::vector<DWORD> draws = {0, 77, 78, 0x1234};
    std::size_t next = 0;
    const std::set<DWORD> held = {77, 78};
    // 0 is refused, 77 and 78 are held, so the fourth draw is taken. The count of 4 also shows
    // that drawing stops at the first free id; a fifth draw would read past the end of the vector.
    const DWORD id = DrawNewGroupId([&] { return draws[next++]; }, [&](DWORD id) { return held.count(id) != 0; });
    EXPECT_EQ(id, 0x1234u);
    EXPECT_EQ(next, draws.size());
}

TEST(GroupPanelRules, ANewRecordHoldsOnlyWhatTheCreatorGave)
{
    const GroupRecord record = MakeNewGroupRecord(
        0xABCDEF01, {"研发群", "简介", "公告", "boss", "admin"}, "小张", "0011223344AA", 46000.5);
    EXPECT_EQ(record.id, 0xABCDEF01u);
    EXPECT_STREQ(record.name, "研发群");
    EXPECT_STREQ(record.introduction, "简介");
    EXPECT_STREQ(record.notice, "公告");
    EXPECT_STREQ(record.owner, "小张(0011223344AA)");
    EXPECT_STREQ(record.lastModifier, "小张(0011223344AA)");
    EXPECT_STREQ(record.ownerPassword, "boss");
    EXPECT_STREQ(record.adminPassword, "admin");
    EXPECT_EQ(record.created, 46000.5);
    EXPECT_EQ(record.modified, 46000.5);
    EXPECT_EQ(record.memberCount, 0);
    EXPECT_EQ(record.unreadCount, 0);
    EXPECT_EQ(record.messageMode, 0);
    EXPECT_STREQ(record.keeperKey, "");

    // Texts longer than their fields are cut inside them, never through a character.
    const GroupRecord cut = MakeNewGroupRecord(1, {std::string(60, 'x'), "", "", std::string(20, 'p'), ""},
                                               std::string(70, 'n'), "0011223344AA", 0);
    EXPECT_EQ(std::strlen(cut.name), 49u);
    EXPECT_EQ(std::strlen(cut.ownerPassword), 15u);
    // The owner text is the name with the key in brackets, 70 + 1 + 12 + 1 = 84 bytes here. It is
    // cut as a whole to 67, so a very long name pushes the key out.
    EXPECT_EQ(std::strlen(cut.owner), 67u);
}

TEST(GroupPanelRules, RestoredMainWidth)
{
    const RECT window{1000, 100, 1400, 700};  // 400 wide, the pane's width
    struct Case {
        int side, desktopLeft, desktopRight;
        LONG left, right;
    } cases[] = {
        {0, 0, 1280, 1140, 1400},  // 1000 + 260 within the desktop: the right edge stays
        {0, 0, 1200, 1000, 1260},  // past it: the left edge stays
        {1, 0, 1280, 1000, 1260},  // the left edge stays
        {1, 1200, 2000, 1140, 1400},  // right - width at or left of the desktop's left edge
    };
    for (const Case& c : cases) {
        const RECT rect = GroupFolderRestoredRect(window, 260, c.side, c.desktopLeft, c.desktopRight);
        EXPECT_EQ(rect.left, c.left) << c.side << "/" << c.desktopRight;
        EXPECT_EQ(rect.right, c.right) << c.side << "/" << c.desktopRight;
        EXPECT_EQ(rect.top, 100);
        EXPECT_EQ(rect.bottom, 700);
    }
}

}  // namespace
