// Where the settings come from, and what a load makes of missing, damaged or foreign stores.
#include "common/app_paths.h"
#include "common/settings.h"
#include "platform/clock.h"
#include "settings_store_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using SettingsLoadTest = SettingsStoreTest;

// A file the load cannot use keeps every default, shows only the store's own message, and survives
// the next save as a copy beside the new file.
TEST_F(SettingsLoadTest, UnusableXmlFilesKeepDefaultsAndAreKept)
{
    // Ends in the middle of a tag, after a complete port value. A load that kept what it had read
    // up to the break would show 3000 and not the default 2425.
    const std::string truncated =
        "<?xml version=\"1.0\" encoding=\"gb2312\" "
        "?><TovikConfig>\r\n<TovikPortNo>3000</TovikPortNo>\r\n<NICK";
    const std::string sibling = "<TovikConfig><TovikPortNo>3000</TovikPortNo></TovikConfig><Other/>";
    // Well-formed, but with another root name. It causes no message, yet the file still counts as
    // unusable and is kept aside.
    const std::string foreign =
        "<?xml version=\"1.0\"?><OtherConfig><TovikPortNo>3000</TovikPortNo></OtherConfig>";
    struct Case {
        const char* name;
        // No value means no file at all, while an empty string means a file of zero bytes. Neither
        // shows a message or leaves a copy.
        std::optional<std::string> file;
        std::vector<std::string> messageStarts;  // what the boxes shown begin with
        bool keptAside;
    };
    const Case cases[] = {
        {"missing", std::nullopt, {}, false},
        {"empty", "", {}, false},
        {"truncated", truncated, {std::to_string(truncated.size()) + " bytes, "}, true},
        {"second root", sibling, {std::to_string(sibling.size()) + " bytes, Root element has sibling"}, true},
        {"foreign root", foreign, {}, true},
    };
    for (const Case& c : cases) {
        // The prompts are counted per case, so the fixture has to start afresh each time;
        // otherwise the message of the truncated file would be counted again for the next one.
        SetUp();
        ChooseXml(true);
        CreateFolderTree(UserDataHome() + "/tovik");
        if (c.file) {
            ASSERT_TRUE(WriteFileAtomically(XmlPath(), *c.file));
        }
        CSettings settings;
        settings.Load();
        EXPECT_EQ(settings.TovikPortNo, 2425) << c.name;
        // A fresh object has no entry here, so the one entry shows that Load still completed its
        // own additions after the file was rejected.
        EXPECT_EQ(settings.RUBBISH_STR.size(), 1u) << c.name;
        // Stops on a different count, because the loop below uses the same index for both lists.
        ASSERT_EQ(prompts.size(), c.messageStarts.size())
            << c.name << (prompts.empty() ? "" : prompts.back().text);
        for (std::size_t i = 0; i < prompts.size(); ++i)
            EXPECT_EQ(prompts[i].text.rfind(c.messageStarts[i], 0), 0u) << c.name << ": " << prompts[i].text;

        // The copy is checked only after a save, since that is when the unusable file would be
        // overwritten.
        settings.Save(kSaveEverything, TRUE, FALSE);
        std::string aside;
        // The read fails when there is no copy, so its result is compared directly with keptAside.
        EXPECT_EQ(ReadWholeFile(XmlPath() + ".damaged", aside), c.keptAside) << c.name;
        if (c.keptAside) {
            EXPECT_EQ(aside, *c.file) << c.name;
        }
        // A second object reads the file just written; the number of prompts must not have grown.
        CSettings reloaded;
        reloaded.Load();
        EXPECT_EQ(prompts.size(), c.messageStarts.size()) << c.name << ": the rewritten file reads cleanly";
    }
}

TEST_F(SettingsLoadTest, StorageChoice)
{
    // A first start keeps the settings in the XML file under the data root.
    CSettings first;
    first.Load();
    EXPECT_TRUE(first.useXml);
    EXPECT_EQ(std::string(first.xmlPath), XmlPath());

    // An installation with settings in the registry goes on using it.
    SetUp();
    // One stored value is enough to make the next load choose the registry.
    SetRegistryString(kSettingsKeyPath, "PersonSign", "注册表");
    CSettings registry;
    registry.Load();
    EXPECT_FALSE(registry.useXml);
    EXPECT_STREQ(registry.PersonSign, "注册表");

    // win.ini decides once it holds a choice, path included; saves write the choice back.
    SetUp();
    // Both entries are written before the load, the choice and the path, so the path under test is
    // not the usual one.
    WriteProfileString("TovikConfigInfo", "ReadCfgFromXml", "1");
    WriteProfileString("TovikConfigInfo", "xmlFileSavePath", (UserDataHome() + "/elsewhere.xml").c_str());
    CSettings chosen;
    chosen.Load();
    EXPECT_EQ(std::string(chosen.xmlPath), UserDataHome() + "/elsewhere.xml");
    chosen.Save(kSaveMainValues, TRUE, FALSE);
    EXPECT_TRUE(PathExists(UserDataHome() + "/elsewhere.xml"));
    char value[MAX_PATH];
    // Read again after the save, to show that the path stayed in the profile and was not replaced
    // by the usual one.
    GetProfileString("TovikConfigInfo", "xmlFileSavePath", "", value, sizeof value);
    EXPECT_EQ(std::string(value), UserDataHome() + "/elsewhere.xml");
}

TEST_F(SettingsLoadTest, LocalModeKeepsEverythingBesideTheProgram)
{
    const std::string program = UserDataHome() + "/portable/";
    CreateFolderTree(program + "tovik");
    // The first value turns local mode on, followed by the data folder and the program folder. The
    // program path ends with a slash, and SYSWORKDIR_STR is expected to keep it.
    SetAppPaths({TRUE, program + "tovik", program});
    // Asks for the registry, yet useXml must still be true after the load: in local mode this
    // choice does not count.
    WriteProfileString("TovikConfigInfo", "ReadCfgFromXml", "0");
    CSettings settings;
    settings.Load();
    EXPECT_TRUE(settings.useXml);
    EXPECT_EQ(std::string(settings.xmlPath), program + "tovik/TovikCfg.xml");
    EXPECT_EQ(std::string(settings.SYSWORKDIR_STR), program);
    settings.Save(kSaveMainValues, TRUE, FALSE);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(program + "tovik/TovikCfg.xml", text));
    // Both keys carry kNotWrittenInLocalMode in the key table, so neither may appear in the saved
    // file.
    EXPECT_EQ(text.find("<SYSWORKDIR_STR>"), std::string::npos);
    EXPECT_EQ(text.find("<LOGFILE_STR>"), std::string::npos);
    char value[8];
    // The fallback text tells a missing entry from an empty one: a save in local mode must not
    // write the path to the profile.
    GetProfileString("TovikConfigInfo", "xmlFileSavePath", "<none>", value, sizeof value);
    EXPECT_STREQ(value, "<none>");
}

TEST_F(SettingsLoadTest, ChatLogAndWorkFolder)
{
    std::string logPath;
    BOOL logOn = FALSE;
    SettingsLinks links;
    // Both lambdas capture local variables by reference, so they must not be called after this
    // test has ended.
    links.setChatLogPath = [&](const std::string& path) { logPath = path; };
    links.setSaveChatLog = [&](BOOL on) { logOn = on; };
    SetSettingsLinks(links);
    // Neither this folder nor its parent exists, which forces the fallback checked below.
    SetRegistryString(kSettingsKeyPath, "SYSWORKDIR_STR", UserDataHome() + "/gone/away");
    SetRegistryString(kSettingsKeyPath, "LOGFILE_STR", UserDataHome() + "/logs/my.tql");
    CSettings settings;
    settings.Load();
    EXPECT_TRUE(logOn);
    EXPECT_EQ(logPath, UserDataHome() + "/logs/my.tql");
    EXPECT_TRUE(IsDirectory(UserDataHome() + "/logs"));
    // A work folder that does not exist falls back to the data root, with the data folders in it.
    EXPECT_EQ(std::string(settings.SYSWORKDIR_STR), UserDataHome());
    for (const char* folder : {"CustomFace", "SendFace", "RecvFace", "UserHeadPhoto"})
        EXPECT_TRUE(IsDirectory(UserDataHome() + "/tovik/" + folder)) << folder;
}

TEST_F(SettingsLoadTest, SkinCorrectionAndWeekdaySkin)
{
    SetRegistryString(kSettingsKeyPath, "Dummy", "");  // registry storage
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, kSettingsKeyPath, &key), ERROR_SUCCESS);
    // The old frame colour triggers the correction. The chat colour is an arbitrary value that the
    // correction must replace too, which shows that it resets more than the colour it recognises.
    const DWORD oldFrame = 0xE99494, chatColour = 0x123456;
    RegSetValueEx(key, "MainBarFrameColor", REG_DWORD, reinterpret_cast<const BYTE*>(&oldFrame), 4);
    RegSetValueEx(key, "ChatBkColor1", REG_DWORD, reinterpret_cast<const BYTE*>(&chatColour), 4);
    RegCloseKey(key);
    CSettings corrected;
    corrected.Load();
    EXPECT_EQ(corrected.MainBarFrameColor, 0xE5B88Fu);
    EXPECT_EQ(corrected.ChatBkColor1, 0xFAECD9u);
    EXPECT_EQ(corrected.ChatMsgWndFrameClr, 0xE5B88Fu);

    // Stored as text on purpose, although the setting is a number.
    SetRegistryString(kSettingsKeyPath, "SkinWeekChange", "1");  // a string value reads as a number too
    // Set before the second load, because the skin is picked by the weekday at that moment. The
    // chat font colour still has its default value afterwards.
    ClockOverride clock(0, 1765152000);                          // 2025-12-08, a Monday
    CSettings monday;
    monday.Load();
    EXPECT_EQ(monday.MainBarFrameColor, 0xD490E5u);
    EXPECT_EQ(monday.ChatBkColor2, 0xF8DDFFu);
    EXPECT_EQ(monday.ChatFontColor, 0x933E1Eu);
}

// A sub-key DEBUG_STR clears the registry settings once; nothing loaded is lost by it.
TEST_F(SettingsLoadTest, ResetMarkerClearsOnceAndWritesBack)
{
    SetRegistryString(kSettingsKeyPath, "PersonSign", "签名");
    // No setting has this name, so it can disappear only through the clearing and is not written
    // back like PersonSign.
    SetRegistryString(kSettingsKeyPath, "Stale", "old");
    SetRegistryString(std::string(kSettingsKeyPath) + "\\DEBUG_STR", "", "");
    SetRegistryString(std::string(kSettingsKeyPath) + "\\OldKey", "x", "y");
    SetRegistryString(std::string(kSettingsKeyPath) + "\\CLOCK_STR", "2026-12-14", "提醒");
    SetRegistryString(std::string(kSettingsKeyPath) + "\\CRYPT_STR", "PRIVTYPE_STR", "3");
    CSettings settings;
    settings.Load();
    EXPECT_STREQ(settings.PersonSign, "签名");
    // The checks after this are meant to see what was really written, not values still held in
    // memory.
    DiscardRegistryCache();
    EXPECT_FALSE(RegistryHasValue(kSettingsKeyPath, "Stale"));
    EXPECT_EQ(RegistryString(kSettingsKeyPath, "PersonSign"), "签名");
    const std::vector<std::string> subKeys = RegistrySubKeyNames(kSettingsKeyPath);
    // The marker itself must be gone, or the next load would clear the settings again. OldKey goes
    // with it, while the reminder under CLOCK_STR has to stay.
    EXPECT_EQ(std::count(subKeys.begin(), subKeys.end(), "DEBUG_STR"), 0);
    EXPECT_EQ(std::count(subKeys.begin(), subKeys.end(), "OldKey"), 0);
    EXPECT_EQ(RegistryString(std::string(kSettingsKeyPath) + "\\CLOCK_STR", "2026-12-14"), "提醒");
}

}  // namespace
