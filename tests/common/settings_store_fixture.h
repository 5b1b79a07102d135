/*
 * Gives settings tests an empty store and a record of the prompts raised. SetUp runs before each
 * test, and a test may call it again midway for a second clean start. ChooseXml belongs after
 * SetUp, which wipes the stored choice, and before the Load that reads it.
 */
#pragma once
// A clean start for every settings test: no registry, no win.ini, no data folder, no links, and every
// message box recorded instead of shown.
#include "common/app_paths.h"
#include "common/settings_links.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline constexpr char kSettingsKeyPath[] = "software\\ORVANTEL\\Tovik";

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DiscardRegistryCache();
        RemovePath(UserConfigHome());
        RemovePath(UserDataHome());
        SetAppPaths({});
        SetSettingsLinks({});
        prompts.clear();
        // Answers each message box with OK, so no test waits for a user.
        SetPromptScript([this](const PromptRecord& prompt) {
            prompts.push_back(prompt);
            return IDOK;
        });
    }

    void TearDown() override
    {
        // The script captures this fixture and must be gone before the object is destroyed.
        SetPromptScript({});
        SetSettingsLinks({});
        SetAppPaths({});
        DiscardRegistryCache();
    }

    static void ChooseXml(bool xml)
    {
        WriteProfileString("TovikConfigInfo", "ReadCfgFromXml", xml ? "1" : "0");
    }

    // Tests that set xmlPath themselves must first create the folder this path lies in.
    static std::string XmlPath() { return UserDataHome() + "/tovik/TovikCfg.xml"; }

    std::vector<PromptRecord> prompts;
};

// Registry look-ups below HKEY_CURRENT_USER.
std::vector<std::string> RegistryValueNames(const std::string& path);
std::vector<std::string> RegistrySubKeyNames(const std::string& path);
bool RegistryHasValue(const std::string& path, const char* name);
std::string RegistryString(const std::string& path, const char* name);
void SetRegistryString(const std::string& path, const char* name, const std::string& text);
void SetRegistryBinary(const std::string& path, const char* name, const std::vector<BYTE>& bytes);
