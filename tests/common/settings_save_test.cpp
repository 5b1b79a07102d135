// What a save writes: only the groups asked for, the XML file's exact layout, and never a torn file.
#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/xml_document.h"
#include "settings_store_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::set<std::string> AsSet(const std::vector<std::string>& names)
{
    return {names.begin(), names.end()};
}

// The values of the settings key that a main-values save writes: the table's, the blobs and the hot keys.
std::set<std::string> MainValueNames()
{
    std::set<std::string> names = {"memoGroupNames", "memoNickNames",     "memoUsesInfos", "memoHostStatus",
                                   "memoAddresses",  "memoPorts", "memoKeys", "memoLastHeard", "memoFormerPlaces",
                                   "ObjectGroupStatus", "MemberGroups"};
    for (const SettingKey& key : SettingKeys())
        if (key.saveGroup == kSaveMainValues && !(key.flags & kNotWritten)) names.insert(key.key);
    for (const char* stem : {"virtualcode", "modifiers"})
        for (const char* suffix : {"", "2", "3", "4"})
            names.insert(std::string(stem) + suffix);
    return names;
}

std::set<std::string> KeysOfGroup(DWORD group)
{
    std::set<std::string> names;
    for (const SettingKey& key : SettingKeys())
        if (key.saveGroup == group) names.insert(key.key);
    return names;
}

using SettingsSaveTest = SettingsStoreTest;

TEST_F(SettingsSaveTest, RegistryGroupsWriteOnlyTheirValues)
{
    struct Case {
        DWORD flags;
        std::set<std::string> values;   // of the settings key
        std::set<std::string> subKeys;  // of the settings key
    };
    const Case cases[] = {
        {kSaveRecentContacts, {}, {"LASTPERSON_STR"}},
        {kSaveGroupRooms, {}, {}},  // no rooms: the sub-key is only deleted
        {kSaveChatFont, KeysOfGroup(kSaveChatFont), {}},
        {kSaveColumnWidths, {}, {"WINSIZE_STR"}},
        {kSaveKeyStore, {}, {}},  // no private key held
        {kSaveMainValues, MainValueNames(), {"BROADCAST_STR", "RUBBISH_STR"}},
    };
    for (const Case& c : cases) {
        SetUp();
        CSettings settings;
        for (int i = 0; i < 12; ++i)
            settings.LASTPERSON_STR.push_back("用户" + std::to_string(i) + "(00-11-22-33-44-55)");
        settings.Save(c.flags, TRUE, FALSE);
        EXPECT_EQ(AsSet(RegistryValueNames(kSettingsKeyPath)), c.values) << c.flags;
        EXPECT_EQ(AsSet(RegistrySubKeyNames(kSettingsKeyPath)), c.subKeys) << c.flags;
    }
    SetUp();
    CSettings settings;
    for (int i = 0; i < 12; ++i)
        settings.LASTPERSON_STR.push_back("用户" + std::to_string(i) + "(00-11-22-33-44-55)");
    settings.Save(kSaveRecentContacts, TRUE, FALSE);
    EXPECT_EQ(RegistryValueNames(std::string(kSettingsKeyPath) + "\\LASTPERSON_STR"),
              (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(RegistryString(std::string(kSettingsKeyPath) + "\\LASTPERSON_STR", "9"),
              "用户9(00-11-22-33-44-55)");
}

TEST_F(SettingsSaveTest, XmlStorageWritesOnlyWhenAllowedAndThenEverything)
{
    CSettings settings;
    settings.useXml = TRUE;
    CreateFolderTree(UserDataHome() + "/tovik");
    std::strcpy(settings.xmlPath, XmlPath().c_str());
    settings.Save(kSaveGroupRooms, FALSE, FALSE);
    EXPECT_FALSE(PathExists(XmlPath()));
    settings.Save(kSaveGroupRooms, TRUE, FALSE);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(XmlPath(), text));
    for (const char* line : {"<TovikPortNo>2425</TovikPortNo>", "<Height>-14</Height>",
                             "<SENDIPADDR_STR>100</SENDIPADDR_STR>", "<RUBBISH_STR"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(RegistrySubKeyNames(kSettingsKeyPath).size(), 0u);  // nothing went to the registry
}

// The whole file of a known settings object, byte for byte; the fixture also shows the layout rules:
// declaration and root on one line, CR LF after every element, no indentation, "N_" names, list items.
TEST_F(SettingsSaveTest, XmlFileLayout)
{
    SettingsLinks links;
    links.scheduleMaps = [](std::map<std::string, std::string>& clocks,
                            std::map<std::string, std::string>& plans) {
        clocks["2026-12-14 08:30"] = "开会 <A&B>";
        plans["say \"hi\""] = "";
        return true;
    };
    SetSettingsLinks(links);
    CSettings settings;
    settings.useXml = TRUE;
    CreateFolderTree(UserDataHome() + "/tovik");
    std::strcpy(settings.xmlPath, XmlPath().c_str());
    settings.UpgradeTime = "2026-12-14 08:00:00";
    std::strcpy(settings.NICKNAMESTR_STR, "小<王>&");
    settings.SetBroadcastAddresses({"198.18.0.1", "198.18.1.1 - 198.18.1.2"});
    settings.memoNickNames = {{"abcdef123456", "老王"}};
    settings.LASTPERSON_STR = {"张三(00-11-22-33-44-55)"};
    settings.PRIVBLOB_STR = {1, 2, 3, 4};
    settings.Save(kSaveEverything, TRUE, TRUE);

    std::string written, expected;
    ASSERT_TRUE(ReadWholeFile(XmlPath(), written));
    ASSERT_TRUE(
        ReadWholeFile(std::string(std::getenv("TOVIK_TEST_DATA")) + "/settings_layout.xml", expected));
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"gb2312\" ?><TovikConfig>\r\n", 0), 0u);
}

// A save killed at any moment leaves the old or the new file, each readable as a whole.
TEST_F(SettingsSaveTest, KilledSaveNeverLeavesATornFile)
{
    for (const bool xml : {true, false}) {
        SetUp();
        ChooseXml(xml);
        CSettings settings;
        settings.Load();
        std::memset(settings.FileShareInfo, 'x', sizeof settings.FileShareInfo - 1);  // a larger file
        settings.TovikPortNo = 3000;
        settings.Save(kSaveEverything, TRUE, FALSE);
        for (int round = 0; round < 12; ++round) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                for (int port = 3001;; ++port) {
                    settings.TovikPortNo = port;
                    settings.Save(kSaveEverything, TRUE, FALSE);
                }
            }
            usleep(2000 + 3000 * round);
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            DiscardRegistryCache();
            CSettings reloaded;
            reloaded.Load();
            EXPECT_GE(reloaded.TovikPortNo, 3000) << (xml ? "xml" : "registry") << " round " << round;
            EXPECT_EQ(std::string(reloaded.FileShareInfo).size(), sizeof settings.FileShareInfo - 1);
        }
        EXPECT_TRUE(prompts.empty());
    }
}

}  // namespace
