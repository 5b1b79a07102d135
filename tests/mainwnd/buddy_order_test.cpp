/*
 * Checks the order of buddies at two levels. Table-driven cases call CompareBuddyRecords on pairs
 * built by MakeBuddy, first where the sort key decides, then where equal names leave the decision
 * to the tie-break rules. The list tests then drive a real panel: column clicks set its sort key
 * and direction, and GetListInsertIndex uses that state to place records one at a time. A
 * comparison yields -1 when the first record goes before the second and 1 when it goes after.
 */
#include "net/buddy_order.h"

#include "common/settings.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_record_maker.h"
#include "net/msg_engine.h"
#include "support/panel_over_test_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

// One pair of records, the key to compare them by and the result expected in ascending order; the
// test derives the descending and the swapped result from it.
struct KeyCase {
    const char* what;
    BuddySpec a, b;
    int key;
    int ascending;  // descending gives the opposite
};

// GoogleTest finds this overload by the argument's type, so a failing case shows its label instead
// of the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.what;
}

class BuddyOrderByKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BuddyOrderByKey, AscendingAndDescending)
{
    const KeyCase& c = GetParam();
    const BuddyRecord a = MakeBuddy(c.a), b = MakeBuddy(c.b);
    const BuddyOrderRules rules;
    EXPECT_EQ(CompareBuddyRecords(&a, &b, c.key, FALSE, rules), c.ascending);
    EXPECT_EQ(CompareBuddyRecords(&a, &b, c.key, TRUE, rules), -c.ascending);
    // Swapping the records has to flip the sign, or sorting and binary search would depend on
    // which record is passed first.
    EXPECT_EQ(CompareBuddyRecords(&b, &a, c.key, FALSE, rules), -c.ascending);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BuddyOrderByKey,
    ::testing::Values(
        KeyCase{"name", {.name = "Alice"}, {.name = "Bob"}, kSortByName, -1},
        KeyCase{"user name stands in for an empty name", {.user = "zed"}, {.name = "Bob"}, kSortByName, 1},
        KeyCase{"GBK bytes compare unsigned", {.name = "张三"}, {.name = "Zoe"}, kSortByName, 1},
        KeyCase{"away goes after", {.options = 0x100}, {}, kSortByAway, 1},
        KeyCase{"peer group", {.peerGroup = "Dev"}, {.peerGroup = "QA"}, kSortByPeerGroup, -1},
        KeyCase{"empty peer group after every other",
                {.peerGroup = ""},
                {.peerGroup = "组"},
                kSortByPeerGroup,
                1},
        KeyCase{"host is case-sensitive", {.host = "HOST-B"}, {.host = "host-a"}, kSortByHost, -1},
        KeyCase{"empty local group after", {.localGroup = ""}, {.localGroup = "同事"}, kSortByLocalGroup, 1},
        KeyCase{"address is numeric", {.ip = "10.0.0.9"}, {.ip = "10.0.0.10"}, kSortByAddress, -1},
        KeyCase{
            "address of the first octet", {.ip = "11.0.0.1"}, {.ip = "10.255.255.255"}, kSortByAddress, 1},
        KeyCase{"login name", {.user = "amy"}, {.user = "bob"}, kSortByLogin, -1},
        KeyCase{"lower priority first", {.level = 5}, {.level = 10}, kSortByPriority, -1}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct TieCase {
    const char* what;
    BuddySpec a, b;
    // The cases show how this combines. The low values 0, 1 and 2 choose the final criteria:
    // priority, host and user; address; or host and then address. 0x100 turns grouping off, 0x200
    // ignores case, 0x1000 reverses the groups but leaves the own one in front, 0x2000 reverses
    // the final criteria and 0x800 the whole tie-break.
    DWORD sortFlags;
    // Empty means that peer groups take no part: B against A is then decided by the hosts.
    const char* ownGroup;
    int expected;                // ascending
    // Zero is free to serve as the marker because each case expects 1 or -1.
    int descendingOverride = 0;  // 0: descending gives the opposite
};

void PrintTo(const TieCase& c, std::ostream* os)
{
    *os << c.what;
}

class BuddyOrderTieBreak : public ::testing::TestWithParam<TieCase> {};

TEST_P(BuddyOrderTieBreak, OnEqualKeys)
{
    const TieCase& c = GetParam();
    const BuddyRecord a = MakeBuddy(c.a), b = MakeBuddy(c.b);
    const BuddyOrderRules rules{c.sortFlags, c.ownGroup};
    EXPECT_EQ(CompareBuddyRecords(&a, &b, kSortByName, FALSE, rules), c.expected);
    // The direction turns the tie-break as well: priority 10 against 5 gives -1 ascending and 1
    // descending. Only the 0x800 case sets an override, since it gives 1 both ways.
    EXPECT_EQ(CompareBuddyRecords(&a, &b, kSortByName, TRUE, rules),
              c.descendingOverride != 0 ? c.descendingOverride : -c.expected);
}

// Every pair below has the same display name, so key 0 ties.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuddyOrderTieBreak,
    ::testing::Values(
        TieCase{"higher priority first", {.name = "x", .level = 10}, {.name = "x", .level = 5}, 0, "", -1},
        TieCase{"then host", {.name = "x", .host = "B"}, {.name = "x", .host = "A"}, 0, "", 1},
        TieCase{"then user",
                {.name = "x", .host = "A", .user = "b"},
                {.name = "x", .host = "A", .user = "a"},
                0,
                "",
                1},
        TieCase{"own announced group first",
                {.name = "x", .peerGroup = "QA"},
                {.name = "x", .peerGroup = "Dev"},
                0,
                "QA",
                -1},
        TieCase{"own group first even reversed",
                {.name = "x", .peerGroup = "QA"},
                {.name = "x", .peerGroup = "Dev"},
                0x1000,
                "QA",
                -1},
        TieCase{"other groups by name",
                {.name = "x", .peerGroup = "A"},
                {.name = "x", .peerGroup = "B"},
                0,
                "Z",
                -1},
        TieCase{"groups reversed",
                {.name = "x", .peerGroup = "A"},
                {.name = "x", .peerGroup = "B"},
                0x1000,
                "Z",
                1},
        TieCase{
            "empty group last", {.name = "x", .peerGroup = ""}, {.name = "x", .peerGroup = "B"}, 0, "Z", 1},
        TieCase{"no own group: groups skipped",
                {.name = "x", .host = "A", .peerGroup = "B"},
                {.name = "x", .host = "B", .peerGroup = "A"},
                0,
                "",
                -1},
        TieCase{"no grouping flag",
                {.name = "x", .host = "A", .peerGroup = "B"},
                {.name = "x", .host = "B", .peerGroup = "A"},
                0x100,
                "Z",
                -1},
        TieCase{"kind 1: address",
                {.name = "x", .host = "A", .ip = "10.0.0.10"},
                {.name = "x", .host = "B", .ip = "10.0.0.9"},
                1,
                "",
                1},
        TieCase{"kind 2: host then address",
                {.name = "x", .host = "H", .ip = "10.0.0.1"},
                {.name = "x", .host = "H", .ip = "10.0.0.2"},
                2,
                "",
                -1},
        TieCase{"case-sensitive host", {.name = "x", .host = "abc"}, {.name = "x", .host = "ABD"}, 2, "", 1},
        TieCase{"ignore case", {.name = "x", .host = "abc"}, {.name = "x", .host = "ABD"}, 2 | 0x200, "", -1},
        TieCase{"final reversed", {.name = "x", .host = "A"}, {.name = "x", .host = "B"}, 0x2000, "", 1},
        // The flag and the direction each reverse the tie-break; together they do not cancel out.
        TieCase{"whole tie-break reversed",
                {.name = "x", .host = "A"},
                {.name = "x", .host = "B"},
                0x800,
                "",
                1,
                1}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(BuddyOrder, OptionBit0x200GoesLastWhateverTheKeyAndDirection)
{
    // By name alone "A" would precede "B" in ascending order, so a result of 1 can only come from
    // the option bit.
    const BuddyRecord last = MakeBuddy({.name = "A", .options = 0x200});
    const BuddyRecord other = MakeBuddy({.name = "B"});
    for (int key = 0; key < 8; ++key)
        for (BOOL descending : {FALSE, TRUE}) {
            EXPECT_EQ(CompareBuddyRecords(&last, &other, key, descending, {}), 1);
            EXPECT_EQ(CompareBuddyRecords(&other, &last, key, descending, {}), -1);
        }
}

TEST(BuddyOrder, ColumnCaptionsChooseTheKey)
{
    // The blanks around the caption must not prevent the match.
    EXPECT_EQ(SortKeyOfColumnCaption(" IP地址 "), kSortByAddress);
    EXPECT_EQ(SortKeyOfColumnCaption("自定义组名"), kSortByLocalGroup);
    // This caption is also the tail of the one above, so a plain substring search for it would
    // confuse the two columns.
    EXPECT_EQ(SortKeyOfColumnCaption("组名"), kSortByPeerGroup);
    EXPECT_EQ(SortKeyOfColumnCaption("其他"), -1);
}

class BuddyListSort : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel.engine.SetSettings(&settings);
        panel.m_list = new CUserListCtrl(&panel);
        panel.m_list->SetColumns("123456");
    }
    // Declared before the panel and therefore destroyed after it, because the panel's engine is
    // given the address of these settings.
    CSettings settings;
    PanelOverTestEngine panel;
};

TEST_F(BuddyListSort, ColumnClicksInvertTheDirectionAndTakeTheColumnsKey)
{
    const int addressColumn = panel.m_list->ColumnOfField(5);
    panel.OnListColumnClick(addressColumn);  // a fresh panel sorts descending first
    EXPECT_EQ(panel.m_nListSortKey, kSortByAddress);
    EXPECT_TRUE(panel.m_bListSortDescending);
    panel.OnListColumnClick(addressColumn);
    EXPECT_FALSE(panel.m_bListSortDescending);
    panel.OnListColumnClick(panel.m_list->ColumnOfField(1));  // another column keeps inverting
    EXPECT_EQ(panel.m_nListSortKey, kSortByHost);
    EXPECT_TRUE(panel.m_bListSortDescending);
    // There is no column 99, so neither the key nor the direction may change.
    panel.OnListColumnClick(99);
    EXPECT_EQ(panel.m_nListSortKey, kSortByHost);
    EXPECT_TRUE(panel.m_bListSortDescending);
    EXPECT_EQ(panel.m_bViewFilled, 1);
}

TEST_F(BuddyListSort, BinaryInsertionKeepsTheListInOrder)
{
    // The direction stays at its initial ascending state, which the click test shows by getting
    // descending from the first click.
    panel.m_nListSortKey = kSortByAddress;
    // Each row stores a bare pointer to its record. Holding the records by unique_ptr keeps those
    // addresses valid while the vector grows.
    std::vector<std::unique_ptr<BuddyRecord>> records;
    // The second 9 covers a key that is already listed; the other values land at the front, in the
    // middle and at the end.
    const std::vector<int> insertOrder = {10, 9, 200, 1, 100, 9};
    for (int lastOctet : insertOrder) {
        records.push_back(
            std::make_unique<BuddyRecord>(MakeBuddy({.ip = "10.0.0." + std::to_string(lastOctet)})));
        BuddyRecord* record = records.back().get();
        // The index is asked for before the row exists, and a binary search needs the rows so far
        // to be in order. After 10, 9, 200 and 1 the list reads 1, 9, 10, 200, so 100 gets row 3.
        const int row = panel.GetListInsertIndex(record);
        // Six empty texts, as many as the characters given to SetColumns; the order comes from the
        // records, not from the cells.
        const std::vector<std::string> texts(6);
        panel.m_list->SetRow(row, 5, &texts, 0);
        panel.m_list->SetItemData(row, reinterpret_cast<quintptr>(record));
    }
    std::vector<int> shown;
    for (int row = 0; row < panel.m_list->GetItemCount(); ++row)
        shown.push_back(ntohl(reinterpret_cast<BuddyRecord*>(panel.m_list->GetItemData(row))->address) &
                        0xFF);
    EXPECT_EQ(shown, (std::vector<int>{1, 9, 9, 10, 100, 200}));
}

}  // namespace
