// The rules of the settings pages that need no window: the network page's ranges and stored values,
// the display page's order strings, the function page's status bits and refresh timer, the hot-key
// texts, and when the chat log or XML file is offered a move to a new work directory.
#include "common/path_helpers.h"
#include "platform/file_system.h"
#include "platform/user_folders.h"
#include "settingsui/field_order_rules.h"
#include "settingsui/function_page_rules.h"
#include "settingsui/hot_key_edit.h"
#include "settingsui/network_page_rules.h"
#include "settingsui/work_folder_move.h"

#include <gtest/gtest.h>

#include <Qt>

#include <string>
#include <vector>

namespace {

TEST(NetworkPageRules, BufferChunkAndTryValuesAreStoredAsThePageStoresThem)
{
    const struct {
        int typed, buffer, chunk, tries;
    } rows[] = {
        {8, 8, 512, 8},          {9, 16, 512, 9},       {200, 200, 512, 10},
        {218, 224, 218, 10},     {900, 904, 900, 10},   {65535, 65536, 65535, 10},
        {65536, 65536, 65536, 10}, {0, 0, 512, 0},      {15, 16, 512, 15},
        {-1, 0, 512, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(StoredBufferSize(row.typed), row.buffer);
        EXPECT_EQ(StoredChunkSize(row.typed), row.chunk);
        EXPECT_EQ(StoredTryCount(row.typed), row.tries);
    }
}

TEST(NetworkPageRules, TheMulticastRangeAndTheAddressChoices)
{
    EXPECT_FALSE(IsMulticastAddress(0xE00000FF));  // 224.0.0.255
    EXPECT_TRUE(IsMulticastAddress(0xE0000100));   // 224.0.1.0
    EXPECT_TRUE(IsMulticastAddress(kDefaultMulticastAddress));
    EXPECT_TRUE(IsMulticastAddress(0xEEFFFFFF));   // 238.255.255.255
    EXPECT_FALSE(IsMulticastAddress(0xEF000000));  // 239.0.0.0

    const char* const bothChosen = "您不能同时指定IP地址和MAC地址，只能两者选一或全不选！";
    const char* const badMac = "MAC地址输入不正确，格式如 00-12-34-56-78-AB";
    const struct {
        bool ip, mac;
        const char* text;
        const char* error;
    } rows[] = {
        {true, true, "00-12-34-56-78-AB", bothChosen},
        {false, true, "00-12-34-56-78-AB", nullptr},
        {false, true, "00:12:34:56:78:AB", badMac},  // only dashes are counted out
        {false, true, "0012-3456-78AB---", nullptr},  // where the dashes stand is not checked
        {false, true, "00-12-34-56-78-A", badMac},
        {false, false, "anything at all", nullptr},
        {true, false, "", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const char* error = NetworkChoiceError(row.ip, row.mac, row.text);
        EXPECT_EQ(error == nullptr ? std::string() : std::string(error),
                  row.error == nullptr ? std::string() : std::string(row.error));
    }
}

std::string Shown(const std::vector<OrderItem>& items)
{
    std::string text;
    for (const OrderItem& item : items)
        text += (item.ticked ? "+" : "-") + std::to_string(item.digit);
    return text;
}

TEST(FieldOrderRules, OrderStringsBecomeTickedListsAndBack)
{
    const struct {
        const char* order;
        const char* items;
        const char* read;  // read back with the default "64"
    } rows[] = {
        {"13", "+1+3-2-4-5-6", "13"},
        {"1364", "+1+3+6+4-2-5", "1364"},
        {"11", "+1+1-2-3-4-5-6", "11"},   // a repeated digit repeats
        {"172", "+1+2-3-4-5-6", "12"},    // 7 is no field and goes
        {"", "-1-2-3-4-5-6", "64"},       // nothing ticked stores the default
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.order);
        const std::vector<OrderItem> items = FieldOrderItems(row.order);
        EXPECT_EQ(Shown(items), row.items);
        EXPECT_EQ(ReadOrderItems(items, "64"), row.read);
    }
    // The identity fields keep their fixed order: "43" reads back as "34".
    const std::vector<OrderItem> identity = MacFieldOrderItems("43");
    EXPECT_EQ(Shown(identity), "-1+3+4");
    EXPECT_EQ(ReadOrderItems(identity, "43"), "34");
    // More than ten ticked items are cut at ten digits.
    std::vector<OrderItem> many(12, OrderItem{1, true});
    EXPECT_EQ(ReadOrderItems(many, "13"), "1111111111");
}

TEST(FieldOrderRules, MovingStopsAtEitherEnd)
{
    std::vector<OrderItem> items = FieldOrderItems("123456");
    EXPECT_EQ(MoveOrderItem(items, 5, false), 4);  // "IP地址" one up
    EXPECT_EQ(Shown(items), "+1+2+3+4+6+5");
    EXPECT_EQ(MoveOrderItem(items, 0, false), 0);
    EXPECT_EQ(MoveOrderItem(items, 5, true), 5);
    EXPECT_EQ(Shown(items), "+1+2+3+4+6+5");
    EXPECT_EQ(MoveOrderItem(items, 0, true), 1);
    EXPECT_EQ(Shown(items), "+2+1+3+4+6+5");
}

TEST(FunctionPageRules, EachSwitchOwnsItsBitAndLeavesTheOthers)
{
    EXPECT_EQ(StatusWithSwitches(0x40, {true, true, true, true, true}), 0x40u);
    EXPECT_EQ(StatusWithSwitches(0x40, {true, true, true, true, false}), 0x50u);  // no pictures
    EXPECT_EQ(StatusWithSwitches(0x3F, {false, true, false, true, true}), 0x25u);
}

TEST(FunctionPageRules, TheRefreshTimerFollowsTheBoxAndTheMinutes)
{
    const struct {
        const char* name;
        bool wasOn;
        int oldMinutes;
        bool on;
        int minutes;
        bool owner;
        bool rearm, stop;
        int stored;
    } rows[] = {
        {"switched on", false, 60, true, 30, true, true, false, 30},
        {"switched on without a panel", false, 60, true, 30, false, true, false, 30},
        {"switched off", true, 60, false, 60, true, false, true, 60},
        {"only the minutes changed", true, 60, true, 20, true, true, false, 20},
        {"nothing changed", true, 60, true, 60, true, false, false, 60},
        {"minutes stored while off", false, 60, false, 90, true, false, false, 90},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const AutoRefreshPlan plan = PlanAutoRefresh(row.wasOn, row.oldMinutes, row.on, row.minutes, row.owner);
        EXPECT_EQ(plan.rearm, row.rearm);
        EXPECT_EQ(plan.stop, row.stop);
        EXPECT_EQ(plan.storedMinutes, row.stored);
    }
}

TEST(HotKeyText, ShowsTheFlagsAndTheKey)
{
    EXPECT_EQ(HotKeyText(0), "");
    EXPECT_EQ(HotKeyText(0x0658), "Ctrl + Alt + X");
    EXPECT_EQ(HotKeyText(0x0171), "Shift + F2");
    EXPECT_EQ(HotKeyText(0x0230), "Ctrl + 0");
    EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_X), 0x58u);
    EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_F12), 0x7Bu);
    EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_Shift), 0u);
}

TEST(WorkFolderMove, AMoveIsOfferedOnlyFromTheOldDataFolderToAFreePlace)
{
    const std::string home = UserDataHome();
    const std::string oldWork = JoinPathText(home, "old"), newWork = JoinPathText(home, "new");
    const std::string log = JoinPathText(JoinPathText(oldWork, "tovik"), "tovik.tql");
    ASSERT_TRUE(CreateFolderTree(JoinPathText(newWork, "tovik")));
    EXPECT_EQ(MovedFilePath(log, oldWork, newWork), JoinPathText(JoinPathText(newWork, "tovik"), "tovik.tql"));
    // A log kept elsewhere stays where it is.
    EXPECT_EQ(MovedFilePath(JoinPathText(home, "tovik.tql"), oldWork, newWork), "");
    // A log of that name already in the new folder is not overwritten.
    ASSERT_TRUE(WriteFileAtomically(JoinPathText(JoinPathText(newWork, "tovik"), "tovik.tql"), "x"));
    EXPECT_EQ(MovedFilePath(log, oldWork, newWork), "");
}

}  // namespace
