// Every stored value survives a save and a load through both back ends.
#include "common/byte_buffer.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/settings_links.h"
#include "settings_store_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Keys that a table walk cannot set on their own: the second key of a member, the weekday skin switch
// (it recolours the skin at load), and the values the save does not write or the load does not read.
bool SkippedInRoundTrip(const SettingKey& key)
{
    // Blobs are left out because SetDistinctValue has no branch that sets one;
    // CollectionsBlobsAndLinkedData fills a number of them by hand. Both passes over the table
    // must use this same filter, since a key left at its default would fail the check against the
    // defaults.
    return (key.flags & (kSecondKey | kNotRead | kNotWritten)) || TypeOf(key) == SettingType::Blob ||
           std::strcmp(key.key, "SkinWeekChange") == 0;
}

// A value unlike the default that the key's range rule keeps.
void SetDistinctValue(const SettingKey& key, CSettings& s, int salt)
{
    // A std::string makes the comparisons below compare characters, not pointers.
    const std::string name = key.key;
    if (name == "SYSWORKDIR_STR") {
        // The folder is created before its path is stored, so the value names a folder that exists
        // when it is loaded.
        CreateFolderTree(UserDataHome() + "/work");
        SetText(key, s, UserDataHome() + "/work");
        return;
    }
    if (name == "LOGFILE_STR") {
        SetText(key, s, UserDataHome() + "/logs/chat.tql");
        return;
    }
    const RangeRule& rule = key.range;
    const long long current = GetNumber(key, s);
    switch (TypeOf(key)) {
        case SettingType::Int:
        case SettingType::Dword:
            switch (rule.kind) {
                case RangeKind::Within:
                    // With low 0, a current value of 5 gives 1, and a current value of 1 gives 2.
                    // The upper bound is not looked at, so a range must reach low + 2 whenever the
                    // current value is low + 1.
                    SetNumber(key, s, rule.low + 1 != current ? rule.low + 1 : rule.low + 2);
                    break;
                case RangeKind::AtLeast:
                    // The salt starts at 1, so the result is at least low + 2. The current value
                    // is not consulted; a clash with the default would show up in the EXPECT_NE of
                    // EveryTableValue.
                    SetNumber(key, s, rule.low + 1 + salt);
                    break;
                case RangeKind::OneElseZero:
                    SetNumber(key, s, current == 1 ? 0 : 1);
                    break;
                case RangeKind::SetBits:
                    // The bits of low stay set and 0x14 adds bits 2 and 4: a low of 0x01 gives
                    // 0x15.
                    SetNumber(key, s, rule.low | 0x14);
                    break;
                default:
                    // A byte field has little room, so it moves by 1 to 100 only: current 5 with
                    // salt 101 gives 5 + 1 + 1 = 7, where a wider field gets 1106. A byte field's
                    // current value must not be above 155, or the sum may pass 255.
                    SetNumber(key, s,
                              std::holds_alternative<ByteField>(key.field) ? current + 1 + salt % 100
                                                                           : current + 1000 + salt);
            }
            break;
        case SettingType::Text:
        case SettingType::CStr:
            // The markup characters must be escaped in XML and the Chinese one must survive the
            // file's encoding. Appending the key's name makes each text different, so two values
            // that change places are noticed.
            SetText(
                key, s,
                rule.kind == RangeKind::DateTimeOrNow ? std::string("2001-02-03 04:05:06") : "值<&>" + name);
            break;
        case SettingType::Blob:
            break;
    }
}

// Turns numbers into decimal text, so that one comparison serves numeric and text keys alike.
std::string ValueText(const SettingKey& key, CSettings& s)
{
    const SettingType type = TypeOf(key);
    return type == SettingType::Int || type == SettingType::Dword ? std::to_string(GetNumber(key, s))
                                                                  : GetText(key, s);
}

// The parameter is true for the XML file and false for the registry.
class SettingsRoundTrip : public SettingsStoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SettingsRoundTrip, EveryTableValue)
{
    // The choice has to be stored before Load, which takes the back end from it; the useXml check
    // below confirms that it did.
    ChooseXml(GetParam());
    CSettings saved;
    saved.Load();
    int salt = 0;
    for (const SettingKey& key : SettingKeys())
        if (!SkippedInRoundTrip(key)) SetDistinctValue(key, saved, ++salt);
    // The second argument allows the XML file to be written; with FALSE an XML save leaves no file
    // behind.
    saved.Save(kSaveEverything, TRUE, FALSE);
    // Makes the next Load work from what was stored, as after a restart, and not from registry
    // data still held in memory.
    DiscardRegistryCache();

    CSettings loaded;
    loaded.Load();
    EXPECT_EQ(loaded.useXml, GetParam());
    // Never loaded, so it holds the values the constructor gives.
    CSettings defaults;
    for (const SettingKey& key : SettingKeys()) {
        if (SkippedInRoundTrip(key)) continue;
        EXPECT_EQ(ValueText(key, loaded), ValueText(key, saved)) << key.key;
        // If a value had never moved from its default, the comparison above would pass without
        // proving anything; this one catches that.
        EXPECT_NE(ValueText(key, loaded), ValueText(key, defaults)) << key.key;
    }
    EXPECT_TRUE(prompts.empty());
}

// Covers what the table walk leaves out: lists, maps, blobs, and the data that reaches the
// settings through links.
TEST_P(SettingsRoundTrip, CollectionsBlobsAndLinkedData)
{
    ChooseXml(GetParam());
    GroupRecordBytes room{};
    // The id lies in the first four bytes, lowest byte first, so 42 becomes the room name
    // 0000002a.
    room[0] = 0x2a;  // id 42
    room[100] = 7;
    std::vector<GroupRecordBytes> loadedRooms;
    std::map<std::string, std::string> loadedMembers;
    std::vector<BYTE> pluginBytes;
    SettingsLinks links;
    links.groupRooms = [&] { return std::vector<GroupRecordBytes>{room}; };
    // A member's key is the room's eight hex digits followed by the member's own name. Room
    // 0000002b is not among the rooms supplied above, so its member must not come back.
    links.groupMembers = [] {
        return std::map<std::string, std::string>{{"0000002aABCDEF123456", "0000002a"},
                                                  {"0000002bX", "0000002b"}};
    };
    links.addGroupRoom = [&](const GroupRecordBytes& record) { loadedRooms.push_back(record); };
    links.addGroupMember = [&](const std::string& key, const std::string& value) {
        loadedMembers[key] = value;
    };
    links.savePluginConfig = [](CByteBuffer& stream) { stream.Append("\x01\x02\x03", 3); };
    links.loadPluginConfig = [&](CByteBuffer& stream) {
        pluginBytes.assign(stream.GetData(), stream.GetData() + stream.GetLength());
    };
    SetSettingsLinks(links);

    CSettings saved;
    saved.Load();
    saved.RESOLVEOPT_STR = 1;  // no name look-ups in tests
    // Expands to five addresses: one single, three from the range and one for the host name. The
    // look-up option has to be set before this call.
    saved.SetBroadcastAddresses({"198.18.0.1", "198.18.1.1 - 198.18.1.3", "lan-host"});
    SpamRuleRecord rule;
    std::strcpy(rule.content, "广告 <&>");
    rule.broadcastCondition = 1;
    rule.matchMode = 1;
    rule.fileCondition = 2;
    rule.action = 4;
    std::strcpy(rule.note, "note");
    saved.RUBBISH_STR = {rule};
    saved.memoNickNames = {{"ABCDEF123456", "老王"}};
    saved.memoGroupNames = {{"ABCDEF123456", "同事"}};
    saved.memoUsesInfos = {{"ABCDEF123456", std::string(499, 'i')}};
    saved.memoHostStatus = {{"ABCDEF123456", "忙"}};
    saved.memoAddresses = {{"ABCDEF123456", "198.18.0.5"}};
    saved.memoPorts = {{"ABCDEF123456", "2426"}};
    saved.memoKeys = {{"ABCDEF123456", std::string(32, 'F')}};
    saved.memoLastHeard = {{"ABCDEF123456", "1797000000"}};
    saved.memoFormerPlaces = {{"ABCDEF123456", "198.18.255.254:65535"}};
    saved.ObjectGroupStatus = {{"我的好友", "1"}};
    // Group 0 exists because Load has already put the built-in groups in place.
    saved.MemberGroups[0].blackList = 1;
    saved.MemberGroups[0].ipFrom = 1;
    saved.MemberGroups[0].ipTo = 2;
    saved.LASTPERSON_STR = {"张三(00-11-22-33-44-55)"};
    saved.lastPersonKeys = {"001122334455"};
    saved.virtualcode[3] = 0x41;
    saved.modifiers[3] = 0x6;
    saved.UserCustomHeadPic = {1, 2, 3, 4, 5};
    saved.UserCustomPicture = {9};
    saved.PRIVBLOB_STR.assign(1024, 0xAB);
    saved.PRIVSEED_STR = {1, 2};
    saved.PRIVTYPE_STR = 3;
    saved.SENDIPADDR_STR = 321;
    saved.Save(kSaveEverything, TRUE, FALSE);
    DiscardRegistryCache();

    CSettings loaded;
    loaded.Load();
    EXPECT_EQ(loaded.BROADCAST_STR, saved.BROADCAST_STR);
    EXPECT_EQ(loaded.broadcastAddresses.size(), 5u);
    ASSERT_EQ(loaded.RUBBISH_STR.size(), 1u);
    // Compares whole records, so the bytes behind the end of each text must match too, not just
    // the text.
    EXPECT_EQ(std::memcmp(&loaded.RUBBISH_STR[0], &rule, sizeof rule), 0);
    EXPECT_EQ(loaded.memoNickNames, saved.memoNickNames);
    EXPECT_EQ(loaded.memoGroupNames, saved.memoGroupNames);
    EXPECT_EQ(loaded.memoUsesInfos, saved.memoUsesInfos);
    EXPECT_EQ(loaded.memoHostStatus, saved.memoHostStatus);
    EXPECT_EQ(loaded.memoAddresses, saved.memoAddresses);
    EXPECT_EQ(loaded.memoPorts, saved.memoPorts);
    EXPECT_EQ(loaded.memoKeys, saved.memoKeys);
    EXPECT_EQ(loaded.memoLastHeard, saved.memoLastHeard);
    EXPECT_EQ(loaded.memoFormerPlaces, saved.memoFormerPlaces);
    EXPECT_EQ(loaded.ObjectGroupStatus, saved.ObjectGroupStatus);
    ASSERT_EQ(loaded.MemberGroups.size(), 4u);  // the three built-in groups and the memo group
    // Only the first three groups can be compared, because the fourth was made during loading from
    // memoGroupNames and is absent from saved.
    EXPECT_EQ(
        std::memcmp(loaded.MemberGroups.data(), saved.MemberGroups.data(), 3 * sizeof(BuddyGroupRecord)), 0);
    EXPECT_STREQ(loaded.MemberGroups[3].name, "同事");
    // Group 0 is the only one given an address range, so the index holds just its name with its
    // position as text.
    EXPECT_EQ(loaded.rangeGroupNameIndex, (std::map<std::string, std::string>{{"我的好友", "0"}}));
    EXPECT_EQ(loaded.LASTPERSON_STR, saved.LASTPERSON_STR);
    EXPECT_EQ(loaded.lastPersonKeys, saved.lastPersonKeys);
    EXPECT_EQ(loaded.virtualcode[3], 0x41);
    EXPECT_EQ(loaded.modifiers[3], 0x6);
    EXPECT_EQ(loaded.UserCustomHeadPic, saved.UserCustomHeadPic);
    EXPECT_EQ(loaded.UserCustomPicture, saved.UserCustomPicture);
    EXPECT_EQ(loaded.PRIVBLOB_STR, saved.PRIVBLOB_STR);
    EXPECT_EQ(loaded.PRIVSEED_STR, saved.PRIVSEED_STR);
    EXPECT_EQ(loaded.PRIVTYPE_STR, 3);
    EXPECT_EQ(loaded.SENDIPADDR_STR, 321);
    ASSERT_EQ(loadedRooms.size(), 1u);
    EXPECT_EQ(loadedRooms[0], room);
    EXPECT_EQ(loadedMembers, (std::map<std::string, std::string>{{"0000002aABCDEF123456", "0000002a"}}));
    EXPECT_EQ(pluginBytes, (std::vector<BYTE>{1, 2, 3}));
}

// The stores keep keys upper-cased; an entry given to a peer whose MAC text (or a group whose name) is
// in lower case is still found by that text after a restart, and in any case before it.
TEST_P(SettingsRoundTrip, KeysAreFoundInAnyCaseBeforeAndAfterARestart)
{
    ChooseXml(GetParam());
    CSettings saved;
    saved.Load();
    saved.memoNickNames["00aa11bb22cc"] = "老王";
    saved.memoGroupNames["00aa11bb22cc"] = "同事";
    saved.memoAddresses["00aa11bb22cc"] = "198.18.0.5";
    saved.memoPorts["00aa11bb22cc"] = "2426";
    saved.ObjectGroupStatus["Team"] = "1";
    // The map itself ignores case, so the other spelling is found before anything has been stored.
    EXPECT_EQ(saved.memoNickNames.count("00AA11BB22CC"), 1u);
    saved.Save(kSaveEverything, TRUE, FALSE);
    DiscardRegistryCache();

    CSettings loaded;
    loaded.Load();
    for (const auto* map : {&loaded.memoNickNames, &loaded.memoGroupNames, &loaded.memoAddresses, &loaded.memoPorts}) {
        EXPECT_EQ(map->count("00aa11bb22cc"), 1u);
        // A size of 1 shows that the upper-cased stored key did not become a second entry beside
        // the original.
        EXPECT_EQ(map->size(), 1u);
    }
    EXPECT_EQ(loaded.memoNickNames.at("00aa11bb22cc"), "老王");
    EXPECT_EQ(loaded.ObjectGroupStatus.count("Team"), 1u);
    EXPECT_EQ(loaded.ObjectGroupStatus.count("TEAM"), 1u);
}

// Runs each test of the suite once per back end, with the store's name as suffix.
INSTANTIATE_TEST_SUITE_P(BothStores, SettingsRoundTrip, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Xml" : "Registry"; });

}  // namespace
