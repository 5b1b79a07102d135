#include "common/config_store.h"
#include "common/file_helpers.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/settings_maker_key.h"
#include "net/message_commands.h"
#include "net/engine/message_hook.h"
#include "net/node_list.h"
#include "platform/user_folders.h"
#include "support/recording_engine.h"
#include "support/recording_msg_manager.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// An engine that owns its objects as a started program's does, and records what the windows above are
// asked at its end, with what of the engine still existed then.
class ShutdownEngine : public EngineWithPort {
public:
    ShutdownEngine()
    {
        SetSettings(new CSettings(0, 0));
        EditSettings()->ResetToDefaults();
        EditSettings()->DELAYTIME_STR = 0;
        manager = new RecordingMsgManager();
        SetManager(manager);
        SetNodePool(new CNodePool(kAnswerPoolNodes));
        SetHook(new MessageHook(EditSettings()));
        CreateWindowHandle();
        manager->sent.clear();
    }
    void DestroyChatAndGroupWindows() override
    {
        // A window going now may still try to tell its peer something (a typing pause, say).
        if (Manager() != nullptr)
            lateSendTaken = Manager()->SendToAddr(inet_addr("198.18.0.2"), htons(2425), kCommandStoppedTyping, "",
                                                  nullptr, 0, 0);
        calls.push_back(std::string("windows destroyed") + (Settings() != nullptr ? ", settings" : "") +
                        (Manager() != nullptr && Manager()->m_udpSocket != INVALID_SOCKET ? ", sockets" : ""));
    }
    void DestroySettingsDialog() override
    {
        calls.push_back(std::string("settings dialog destroyed") + (Settings() != nullptr ? ", settings" : "") +
                        (Manager() != nullptr ? ", manager" : ""));
    }
    BOOL GetPlacementToSave(WindowPlacement* placement) const override
    {
        *placement = {3, 10, 20, 300, 600};
        return TRUE;
    }

    RecordingMsgManager* manager = nullptr;  // freed by the engine's end
    BOOL lateSendTaken = TRUE;
    std::vector<std::string> calls;
};

bool RegistryKeyExists(const char* maker)
{
    CConfigStore store(nullptr, nullptr, std::string(), FALSE);
    return store.OpenRootKey(nullptr, nullptr) && store.OpenKey(maker, FALSE);
}

std::string SettingsFilePath()
{
    return UserDataHome() + "/shutdown-test-settings.xml";
}

// Saves once with the given store, so that there is something to keep or to erase.
void StoreSettings(BOOL useXml)
{
    CSettings settings(0, 0);
    settings.ResetToDefaults();
    settings.useXml = useXml;
    std::snprintf(settings.xmlPath, sizeof settings.xmlPath, "%s", SettingsFilePath().c_str());
    settings.WriteStorageChoice();  // a later load reads the same store
    settings.Save(kSaveMainValues, TRUE, FALSE);
}

TEST(EngineShutdown, SavesOrErasesTheStoredSettingsBeforeFreeingTheEngine)
{
    struct Case {
        const char* name;
        BOOL useXml;
        int clearSettings;
    } const cases[] = {
        {"registry, kept", FALSE, 0},
        {"registry, cleared", FALSE, 1},
        {"XML file, kept", TRUE, 0},
        {"XML file, cleared", TRUE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreSettings(c.useXml);
        ShutdownEngine engine;
        engine.EditSettings()->useXml = c.useXml;
        std::snprintf(engine.EditSettings()->xmlPath, sizeof engine.Settings()->xmlPath, "%s",
                      SettingsFilePath().c_str());
        engine.SetClearSettingsAtEnd(c.clearSettings);
        // A recent contact heard last, whose paced store had not come yet.
        engine.EditSettings()->lastPersonKeys = {"AABBCCDDEEFF"};
        engine.EditSettings()->LASTPERSON_STR = {"li(liPC)(IP:198.18.0.2)(li)(AA-BB-CC-DD-EE-FF)"};
        RecordingMsgManager* manager = engine.manager;

        engine.DestroyWindow();

        // The exit went out while the sockets worked; the windows went while the engine was whole, and
        // the settings dialog last, after everything of the engine.
        ASSERT_FALSE(manager->sent.empty());
        // Nothing follows the exit: a peer checking whether this place is still taken hears silence.
        EXPECT_FALSE(engine.lateSendTaken);
        EXPECT_EQ(engine.calls, (std::vector<std::string>{"windows destroyed, settings, sockets",
                                                          "settings dialog destroyed"}));
        EXPECT_EQ(engine.Settings(), nullptr);
        EXPECT_EQ(engine.Manager(), nullptr);
        EXPECT_EQ(engine.NodePool(), nullptr);
        EXPECT_EQ(engine.Hook(), nullptr);

        CSettings stored(0, 0);
        stored.useXml = c.useXml;
        std::snprintf(stored.xmlPath, sizeof stored.xmlPath, "%s", SettingsFilePath().c_str());
        if (c.useXml) {
            EXPECT_EQ(FileExists(SettingsFilePath()) != FALSE, c.clearSettings == 0);
            if (c.clearSettings != 0) {
                EXPECT_TRUE(FileExists(UserDataHome() + "/Trash/files/shutdown-test-settings*.xml"));
            }
        } else {
            // The maker's whole key goes, the product's key with it.
            EXPECT_EQ(RegistryKeyExists(kMakerKey), c.clearSettings == 0);
        }
        if (c.clearSettings == 0) {
            // What the engine's end wrote: the main window's place and the recent contacts.
            stored.Load();
            EXPECT_EQ(stored.HideMode, 3);
            EXPECT_EQ(stored.WndHeight, 600);
            EXPECT_EQ(stored.lastPersonKeys, std::vector<std::string>{"AABBCCDDEEFF"});
        }

        // A second end does nothing.
        engine.OnDestroy();
        EXPECT_EQ(engine.calls.size(), 2u);
    }
}

}  // namespace
