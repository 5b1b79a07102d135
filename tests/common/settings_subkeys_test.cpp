// The stored forms of the sub-keys and blobs, read from and written to the registry as other
// programs and older versions left them.
#include "common/blowfish.h"
#include "common/settings.h"
#include "common/settings_links.h"
#include "platform/program_path.h"
#include "settings_store_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A std::string, so that sub-key names can be appended with +.
const std::string kKey = kSettingsKeyPath;

using SettingsSubKeysTest = SettingsStoreTest;

// Keeps the order of the groups, which the tests check along with the names.
std::vector<std::string> GroupNames(const CSettings& settings)
{
    std::vector<std::string> names;
    for (const BuddyGroupRecord& group : settings.MemberGroups)
        names.emplace_back(group.name);
    return names;
}

TEST_F(SettingsSubKeysTest, SpamRules)
{
    const std::string separator = "#~$#";
    // The fields are position, content, broadcast condition, match mode, file condition, action
    // and note, with #~$# between them. The note is empty here.
    SetRegistryString(kKey + "\\RUBBISH_STR", "0", "0#~$#内容#~$#1#~$#1#~$#0#~$#9#~$##~$#");
    // Only five fields, so the rule is dropped.
    SetRegistryString(kKey + "\\RUBBISH_STR", "1", "1#~$#five#~$#1#~$#1#~$#0");
    // The content of 259 characters is too long, and the rule is dropped rather than cut.
    SetRegistryString(kKey + "\\RUBBISH_STR", "2",
                      "2#~$#" + std::string(259, 'c') + "#~$#0#~$#0#~$#0#~$#0#~$##~$#");
    // The values 5, -1 and 3 are out of range and each load as 0, while action 4 is kept. One bad
    // number does not cost the whole rule.
    SetRegistryString(kKey + "\\RUBBISH_STR", "3", "3#~$#abc#~$#5#~$#-1#~$#3#~$#4#~$#备注");
    CSettings settings;
    settings.Load();
    ASSERT_EQ(settings.RUBBISH_STR.size(), 2u);
    const SpamRuleRecord& first = settings.RUBBISH_STR[0];
    EXPECT_STREQ(first.content, "内容");
    EXPECT_EQ(first.broadcastCondition, 1);
    EXPECT_EQ(first.matchMode, 1);
    EXPECT_EQ(first.fileCondition, 0);
    EXPECT_EQ(first.action, 0);  // 9 is out of range
    const SpamRuleRecord& second = settings.RUBBISH_STR[1];
    EXPECT_EQ(second.broadcastCondition, 0);
    EXPECT_EQ(second.matchMode, 0);
    EXPECT_EQ(second.fileCondition, 0);
    EXPECT_EQ(second.action, 4);
    EXPECT_STREQ(second.note, "备注");

    SpamRuleRecord rule;
    std::strcpy(rule.content, "abc");
    rule.broadcastCondition = 1;
    rule.fileCondition = 2;
    rule.action = 4;
    settings.RUBBISH_STR = {rule};
    settings.Save(kSaveMainValues, TRUE, FALSE);
    // The match mode was not set and is written as 0. An empty note still gets its separators,
    // which is why two stand at the end.
    EXPECT_EQ(RegistryString(kKey + "\\RUBBISH_STR", "0"), "0#~$#abc#~$#1#~$#0#~$#2#~$#4#~$##~$#");
    // Entries 1 to 3 planted above are gone: a save replaces the list and leaves no old positions
    // behind.
    EXPECT_EQ(RegistryValueNames(kKey + "\\RUBBISH_STR"), std::vector<std::string>{"0"});

    // Without the sub-key a new user gets the rule against the old update broadcast.
    SetUp();
    CSettings fresh;
    fresh.Load();
    ASSERT_EQ(fresh.RUBBISH_STR.size(), 1u);
    EXPECT_EQ(std::string(fresh.RUBBISH_STR[0].content).rfind("这是IPMSG V2.04 中文版自动更新消息.\r\n", 0),
              0u);
    EXPECT_EQ(fresh.RUBBISH_STR[0].matchMode, 1);
    EXPECT_EQ(fresh.RUBBISH_STR[0].fileCondition, 2);
    EXPECT_EQ(fresh.RUBBISH_STR[0].action, 3);
}

TEST_F(SettingsSubKeysTest, RecentContactsNeedAMacAddressInParentheses)
{
    // Of the two parenthesised parts the last one counts. Its hyphens are removed and its letters
    // keep their case, giving 001a2233445B.
    SetRegistryString(kKey + "\\LASTPERSON_STR", "0", "张三(工作)(00-1a-22-33-44-5B)");
    SetRegistryString(kKey + "\\LASTPERSON_STR", "1", "李四");
    // Five pairs of digits are one short of a MAC address, so the entry is dropped.
    SetRegistryString(kKey + "\\LASTPERSON_STR", "2", "王五(00-11-22-33-44)");
    // The closing parenthesis is missing, yet the six pairs are complete and the entry is kept.
    SetRegistryString(kKey + "\\LASTPERSON_STR", "3", "赵六(AA-BB-CC-DD-EE-FF");
    CSettings settings;
    settings.Load();
    EXPECT_EQ(settings.LASTPERSON_STR,
              (std::vector<std::string>{"张三(工作)(00-1a-22-33-44-5B)", "赵六(AA-BB-CC-DD-EE-FF"}));
    EXPECT_EQ(settings.lastPersonKeys, (std::vector<std::string>{"001a2233445B", "AABBCCDDEEFF"}));
}

TEST_F(SettingsSubKeysTest, BlobsOfWholeRecordsOnly)
{
    // Two records of 66 bytes, each with its key at offset 0 and its text at offset 16; the second
    // text therefore starts at 66 + 16 = 82. The zero fill ends the strings.
    std::vector<BYTE> two(132, 0);
    std::memcpy(&two[0], "KEY1", 4);
    std::memcpy(&two[16], "备注一", 6);
    std::memcpy(&two[66], "KEY2", 4);
    std::memcpy(&two[82], "备注二", 6);
    SetRegistryBinary(kKey, "memoNickNames", two);
    // 67 bytes are not a whole number of records, so nothing is taken from the value, not even a
    // first record.
    SetRegistryBinary(kKey, "memoHostStatus", std::vector<BYTE>(67, 'x'));
    BuddyGroupRecord black;
    std::strcpy(black.name, "黑名单");
    std::vector<BYTE> groups(sizeof black);
    std::memcpy(groups.data(), &black, sizeof black);
    SetRegistryBinary(kKey, "MemberGroups", groups);
    CSettings settings;
    settings.Load();
    EXPECT_EQ(settings.memoNickNames,
              (KeyedTexts{{"KEY1", "备注一"}, {"KEY2", "备注二"}}));
    EXPECT_TRUE(settings.memoHostStatus.empty());
    // The stored group stays first and the friends group is added behind it. The third built-in
    // group is not added to a stored list.
    EXPECT_EQ(GroupNames(settings), (std::vector<std::string>{"黑名单", "我的好友"}));

    // Starts again from an empty registry, where the three built-in groups are expected.
    SetUp();
    ChooseXml(false);
    CSettings fresh;
    fresh.Load();
    EXPECT_EQ(GroupNames(fresh), (std::vector<std::string>{"我的好友", "自己", "黑名单"}));
    EXPECT_EQ(fresh.MemberGroups[1].collapsed, 0);
    EXPECT_EQ(fresh.MemberGroups[1].stateFlag, 1);
    fresh.Save(kSaveMainValues, TRUE, FALSE);
    fresh.memoNickNames.clear();
    fresh.Save(kSaveMainValues, TRUE, FALSE);  // an empty map is a value of length 0
    CSettings again;
    again.Load();
    EXPECT_TRUE(again.memoNickNames.empty());
    // An empty map alone would also fit a missing value, so the value's presence is checked
    // separately.
    EXPECT_TRUE(RegistryHasValue(kKey, "memoNickNames"));
}

TEST_F(SettingsSubKeysTest, BroadcastListShrinksAndRefusesHugeRanges)
{
    ChooseXml(false);
    CSettings settings;
    settings.Load();
    settings.SetBroadcastAddresses(
        {"198.18.0.1", "198.18.0.2", "198.18.0.3", "198.18.0.4", std::string(300, 'h')});
    settings.Save(kSaveMainValues, TRUE, FALSE);
    settings.SetBroadcastAddresses({"198.18.0.1", "198.18.0.2", "198.18.0.3"});
    settings.Save(kSaveMainValues, TRUE, FALSE);
    // The shorter list must not leave position 3 of the longer one in the registry, or it would
    // come back at the next load.
    EXPECT_EQ(RegistryValueNames(kKey + "\\BROADCAST_STR"), (std::vector<std::string>{"0", "1", "2"}));

    // The first range holds exactly 65536 addresses and is accepted. The second runs backwards and
    // counts as its first address only. The third holds 65537, one too many, and is refused.
    settings.SetBroadcastAddresses(
        {"198.18.0.0 - 198.18.255.255", "198.19.9.9 - 198.19.9.1", "10.0.0.0 - 10.1.0.0"});
    EXPECT_EQ(settings.BROADCAST_STR.size(), 3u);  // the refused entry stays for the user to correct
    EXPECT_EQ(settings.broadcastAddresses.size(), 65536u + 1u);
    // Read from the lowest byte up, the number is C6, 13, 09, 09, which is 198, 19, 9, 9.
    EXPECT_EQ(settings.broadcastAddresses.count(0x090913C6), 1u);  // 198.19.9.9, network order
    EXPECT_EQ(settings.broadcastNodes.size(), settings.broadcastAddresses.size());
    // Only the oversized range raises a message; the backward one is taken silently.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].text.find("10.0.0.0 - 10.1.0.0"), std::string::npos);
}

// The stored value of one group room, enciphered as the save does it.
std::vector<BYTE> RoomValue(DWORD keyId, DWORD recordId, std::size_t members, std::size_t extraBytes)
{
    // The plain block has a 636-byte head, with the mark at 0, the room's record at 16 and the
    // member count at 632, followed by 16 bytes per member. Extra bytes make the length disagree
    // with the count.
    std::vector<BYTE> block(636 + 16 * members + extraBytes, 0);
    std::memcpy(block.data(), "QUNMSGMARK", 10);
    std::memcpy(&block[16], &recordId, 4);
    const DWORD count = static_cast<DWORD>(members);
    std::memcpy(&block[632], &count, 4);
    for (std::size_t i = 0; i < members; ++i)
        block[636 + 16 * i] = static_cast<BYTE>('A' + i);
    // The cipher key is the room's id as four bytes, lowest first.
    const BYTE key[4] = {static_cast<BYTE>(keyId), static_cast<BYTE>(keyId >> 8),
                         static_cast<BYTE>(keyId >> 16), static_cast<BYTE>(keyId >> 24)};
    const CBlowfish cipher(key, 4);
    const int options = CBlowfish::kOptionCbc | CBlowfish::kOptionPkcs5Padding;
    // The buffer is made large enough for the padding first, then cut to the length Encrypt
    // returns.
    std::vector<BYTE> value(CBlowfish::GetPaddedLength(static_cast<DWORD>(block.size()), options));
    value.resize(cipher.Encrypt(block.data(), value.data(), static_cast<DWORD>(block.size()), options));
    return value;
}

TEST_F(SettingsSubKeysTest, GroupRoomsAreCheckedOneByOne)
{
    std::vector<DWORD> rooms;
    std::map<std::string, std::string> members;
    bool idMapCleared = false;
    SettingsLinks links;
    links.clearGroupIdMap = [&] { idMapCleared = true; };
    links.addGroupRoom = [&](const GroupRecordBytes& record) {
        DWORD id;
        std::memcpy(&id, record.data(), 4);
        rooms.push_back(id);
    };
    links.addGroupMember = [&](const std::string& key, const std::string& value) { members[key] = value; };
    SetSettingsLinks(links);
    const std::string roomsKey = kKey + "\\QUNGROUP_STR";
    // Deciphers correctly with id 42, but the record inside carries 43 and does not match the name
    // it is stored under.
    SetRegistryBinary(roomsKey, "0000002a", RoomValue(42, 43, 0, 0));    // record of another room
    // 636 + 3 * 16 = 684, so length and count agree.
    SetRegistryBinary(roomsKey, "00000001", RoomValue(1, 1, 3, 0));      // 684 bytes: members taken
    SetRegistryBinary(roomsKey, "00000002", RoomValue(2, 2, 3, 1));      // 685 bytes: room only
    // Stored as room 3 but enciphered with id 4, so it cannot be deciphered under its own name.
    SetRegistryBinary(roomsKey, "00000003", RoomValue(4, 3, 0, 0));      // wrong key
    // Shorter than the 636-byte head.
    SetRegistryBinary(roomsKey, "00000005", std::vector<BYTE>(600, 1));  // too short
    CSettings settings;
    settings.Load();
    EXPECT_TRUE(idMapCleared);
    EXPECT_EQ(rooms, (std::vector<DWORD>{1, 2}));
    // Room 2 also holds three members, but its length does not match, so only those of room 1
    // arrive.
    EXPECT_EQ(members, (std::map<std::string, std::string>{
                           {"00000001A", "00000001"}, {"00000001B", "00000001"}, {"00000001C", "00000001"}}));
}

TEST_F(SettingsSubKeysTest, GroupRoomsTooLargeAreLeftOut)
{
    SettingsLinks links;
    GroupRecordBytes small{}, large{};
    small[0] = 1;
    large[0] = 2;
    links.groupRooms = [&] { return std::vector<GroupRecordBytes>{small, large}; };
    links.groupMembers = [] {
        std::map<std::string, std::string> members;
        // Room 1 gets 983 members, 636 + 983 * 16 = 16364 bytes, and still fits. Room 2 gets 985,
        // which makes 16396 bytes and is too large.
        for (int i = 0; i < 985; ++i) {
            const std::string member = "M" + std::to_string(i);
            if (i < 983) members["00000001" + member] = "00000001";
            members["00000002" + member] = "00000002  ";  // trailing blanks are ignored
        }
        // Sixteen letters would fill the whole 16-byte slot.
        members["00000001" + std::string(16, 'L')] = "00000001";  // no room for its NUL: left out
        return members;
    };
    SetSettingsLinks(links);
    CSettings settings;
    settings.Save(kSaveGroupRooms, TRUE, FALSE);
    // The oversized room is left out as a whole, not stored with fewer members.
    EXPECT_EQ(RegistryValueNames(kKey + "\\QUNGROUP_STR"), std::vector<std::string>{"00000001"});

    std::size_t taken = 0;
    links.addGroupMember = [&](const std::string&, const std::string&) { ++taken; };
    SetSettingsLinks(links);
    CSettings loaded;
    loaded.Load();
    // A count of 984 would mean that the overlong member name had been stored.
    EXPECT_EQ(taken, 983u);
}

TEST_F(SettingsSubKeysTest, AutoStartValueFollowsTheSettings)
{
    const char* runKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    // Reads below HKEY_LOCAL_MACHINE, which the fixture's helpers do not reach, and tells a
    // missing key from a missing value. The std::string return type copies the text before the
    // local buffer is gone.
    const auto runValue = [&]() -> std::string {
        HKEY key = nullptr;
        if (RegOpenKey(HKEY_LOCAL_MACHINE, runKey, &key) != ERROR_SUCCESS) return "<no key>";
        char text[600] = {};
        DWORD size = sizeof text - 1;
        const LONG result = RegQueryValueEx(key, "TOVIK", nullptr, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(key);
        return result == ERROR_SUCCESS ? text : "<none>";
    };
    const std::string program = CurrentProgramPath();
    CSettings settings;
    settings.StartRun = 1;
    settings.StartAutoMin = 0;
    settings.Save(kSaveMainValues, TRUE, FALSE);
    EXPECT_EQ(runValue(), program);
    settings.StartAutoMin = 1;
    settings.Save(kSaveMainValues, TRUE, FALSE);
    // The path is quoted only when the argument 1 for a minimised start follows it; the plain form
    // above and the /local form below have no quotes.
    EXPECT_EQ(runValue(), "\"" + program + "\" 1");
    // With the first member TRUE, the command line gains /local.
    SetAppPaths({TRUE, UserDataHome() + "/p/tovik", UserDataHome() + "/p/"});
    // Rewrites the value from the current settings without a save.
    settings.SetAutoStart();
    EXPECT_EQ(runValue(), "\"" + program + "\" 1 /local");
    settings.StartAutoMin = 0;
    settings.SetAutoStart();
    EXPECT_EQ(runValue(), program + " /local");
    settings.StartRun = 0;
    settings.useXml = FALSE;
    settings.Save(kSaveMainValues, TRUE, FALSE);
    // The value is removed while the Run key stays, otherwise the result would be "<no key>".
    EXPECT_EQ(runValue(), "<none>");
}

TEST_F(SettingsSubKeysTest, IPMessengerImportOnFirstStart)
{
    const std::string english = "software\\HSTools\\IPMsgEng";
    // The blanks around the name are trimmed and the 60 letters are cut to 49.
    SetRegistryString(english, "NickNameStr", "  " + std::string(60, 'n') + " ");
    SetRegistryString(english, "GroupNameStr", "研发部");
    SetRegistryString(english + "\\BroadCast", "0", "198.18.0.1");
    SetRegistryString(english + "\\BroadCast", "1", "198.18.0.2");
    SetRegistryString(english + "\\BroadCast\\2", "", "198.18.0.3");  // a sub-key's default value
    SetRegistryString("software\\HSTools\\IPMsgChineseGB\\BroadCast", "0", "198.18.0.2");
    SetRegistryString("software\\HSTools\\IPMsgChineseGB\\BroadCast", "1", "198.18.5.5");
    WriteProfileString("TovikConfigInfo", "ReadCfgFromXml", "1");
    CSettings first;
    first.Load();
    EXPECT_EQ(std::string(first.NICKNAMESTR_STR), std::string(49, 'n'));
    EXPECT_STREQ(first.GROUPNAMESTR_STR, "研发部");
    EXPECT_EQ(first.BROADCAST_STR,
              (std::vector<std::string>{"198.18.0.1", "198.18.0.2", "198.18.0.3", "198.18.5.5"}));
    EXPECT_EQ(first.ReadIPMsgValue("Missing"), "");

    // Once the chat font was saved, an empty nickname stays empty, and a saved list is not imported again.
    first.NICKNAMESTR_STR[0] = '\0';
    first.GROUPNAMESTR_STR[0] = '\0';
    // The source keys are still in the registry, so an empty list after the next load proves that
    // the import did not run again.
    first.SetBroadcastAddresses({});
    first.Save(kSaveEverything, TRUE, FALSE);
    CSettings second;
    second.Load();
    EXPECT_STREQ(second.NICKNAMESTR_STR, "");
    EXPECT_TRUE(second.BROADCAST_STR.empty());
    EXPECT_TRUE(RegistrySubKeyNames(kKey).empty());  // nothing of ours was created in the registry
}

}  // namespace
