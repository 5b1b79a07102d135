// Sections of the settings file survive a load and a save: the group rooms, the plug-ins' configuration
// through the root's set, and the schedule while no schedule tables hold it.
#include "app/app_settings_links.h"

#include "calendar/schedule_settings_sections.h"
#include "calendar/settings_schedule_store.h"
#include "common/app_paths.h"
#include "common/byte_buffer.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/settings_links.h"
#include "app/messenger_app.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "platform/file_system.h"
#include "platform/profile.h"
#include "platform/user_folders.h"
#include "plugins/tk_root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using TextMap = std::map<std::string, std::string>;

GroupRecordBytes Room(BYTE id)
{
    GroupRecordBytes room{};
    room[0] = id;
    room[10] = 'x';
    return room;
}

void LoadAndSave(BOOL withSchedule)
{
    CSettings settings(0, 0);
    settings.Load();
    settings.Save(kSaveEverything, TRUE, withSchedule);
}

class AppSettingsLinksTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        SetAppPaths(AppPaths{});  // the data under the user's data home, whatever ran before
        RemovePath(UserConfigHome());
        RemovePath(UserDataHome());
        WriteProfileString("TovikConfigInfo", "ReadCfgFromXml", GetParam() ? "1" : "0");
    }
    void TearDown() override { SetSettingsLinks({}); }
};

}  // namespace

TEST_P(AppSettingsLinksTest, GroupRoomsPluginDataAndScheduleAreKeptAsStored)
{
    // One integer, 7 under the key "n", as the configuration set's image holds it.
    const std::vector<BYTE> pluginBytes = {1, 0, 0, 0, 2, 0, 0, 0, 'n', 0, 3, 0, 7, 0, 0, 0};
    const TextMap clocks = {{"20261214##1", "开会"}}, plans = {{"20261214", "记事"}};
    SettingsLinks writer;
    writer.groupRooms = [] { return std::vector<GroupRecordBytes>{Room(7)}; };
    writer.groupMembers = [] { return TextMap{{"00000007ABCDEF", "00000007"}}; };
    writer.savePluginConfig = [&](CByteBuffer& stream) {
        stream.Append(pluginBytes.data(), static_cast<DWORD>(pluginBytes.size()));
    };
    writer.scheduleMaps = [&](TextMap& c, TextMap& p) {
        c = clocks;
        p = plans;
        return true;
    };
    SetSettingsLinks(writer);
    LoadAndSave(TRUE);

    CMessengerApp app;
    RegisterAppSettingsLinks(app);
    LoadAndSave(TRUE);
    LoadAndSave(FALSE);
    // The plug-ins find the stored configuration in the root's set.
    ComPtr<IDispatch> config;
    ASSERT_EQ(app.PluginRoot()->GetConfigData(config.Out()), S_OK);
    std::int32_t n = 0;
    static_cast<ITKData*>(config.Get())->GetLong(ScopedBstr("n"), &n);
    EXPECT_EQ(n, 7);

    std::vector<GroupRecordBytes> rooms;
    TextMap members, readClocks, readPlans;
    std::vector<BYTE> readPlugin;
    SettingsLinks reader;
    reader.addGroupRoom = [&](const GroupRecordBytes& room) { rooms.push_back(room); };
    reader.addGroupMember = [&](const std::string& key, const std::string& value) { members[key] = value; };
    reader.loadPluginConfig = [&](CByteBuffer& stream) {
        readPlugin.assign(stream.GetData(), stream.GetData() + stream.GetLength());
    };
    reader.loadScheduleMaps = [&](const TextMap& c, const TextMap& p) {
        readClocks = c;
        readPlans = p;
    };
    SetSettingsLinks(reader);
    CSettings settings(0, 0);
    settings.Load();

    EXPECT_EQ(rooms, std::vector<GroupRecordBytes>{Room(7)});
    EXPECT_EQ(members, (TextMap{{"00000007ABCDEF", "00000007"}}));
    EXPECT_EQ(readPlugin, pluginBytes);
    EXPECT_EQ(readClocks, clocks);
    EXPECT_EQ(readPlans, plans);
}

TEST_P(AppSettingsLinksTest, TheSendKeyAndTheChatLogSwitchesReachTheApplication)
{
    CMessengerApp app;
    RegisterAppSettingsLinks(app);
    CSettings settings(0, 0);
    settings.Load();
    settings.SendMsgEnter = 1;
    settings.LOGCHECK_STR = 1;
    const std::string logPath = UserDataHome() + "/logs/chat.tql";
    std::strcpy(settings.LOGFILE_STR, logPath.c_str());
    settings.Save(kSaveEverything, TRUE, FALSE);

    CMessengerApp restarted;
    RegisterAppSettingsLinks(restarted);
    CSettings again(0, 0);
    again.Load();
    EXPECT_EQ(restarted.CtrlEnterSends(), 1);
    EXPECT_EQ(restarted.ChatLog().Path(), logPath);
    restarted.ChatLog().EnableWriting(FALSE);
    restarted.ChatLog().Write(HostId{}, "小李", "", "", DefaultChatFont(), "hi");
    EXPECT_EQ(restarted.ChatLog().Pending().size(), 1u);  // saving is on
}

// The schedule's tables take the stored section over: in the registry every value is written at once,
// in the XML file only a change that asks for the save writes (all of it); detached, the tables still
// reach the next save.
TEST_P(AppSettingsLinksTest, TheScheduleTablesAreLoadedAndSavedThroughTheSettings)
{
    CMessengerApp app;
    RegisterAppSettingsLinks(app);
    const auto reload = [] {
        TextMap clocks, plans;
        SettingsLinks reader;
        reader.loadScheduleMaps = [&](const TextMap& c, const TextMap& p) { clocks = c, plans = p; };
        const SettingsLinks registered = GetSettingsLinks();
        SetSettingsLinks(reader);
        CSettings settings(0, 0);
        settings.Load();
        SetSettingsLinks(registered);
        return std::pair{clocks, plans};
    };
    CSettings settings(0, 0);
    settings.Load();
    {
        SettingsScheduleStore store(&settings);
        CScheduleBook book(&store);
        AttachScheduleBook(&book);
        const std::string key = "20300102##08:00:00";
        book.SetReminder({2030, 1, 2, 8, 0, 0}, {1, "开会", 0, "", "", 2}, FALSE);
        EXPECT_EQ(reload().first.count(key), GetParam() ? 0u : 1u);
        book.SetDayNote(2030, 1, 2, "记事", TRUE);
        const auto [clocks, plans] = reload();
        EXPECT_EQ(clocks.at(key), "1#~$#开会#~$#0#~$##~$##~$#2");
        EXPECT_EQ(plans.at("20300102"), "记事");
        book.DeleteDayNote(2030, 1, 2, TRUE);
        EXPECT_EQ(reload().second.count("20300102"), 0u);

        // A later load fills the attached tables again.
        book.m_reminders.clear();
        settings.Load();
        EXPECT_EQ(book.m_reminders.count(key), 1u);
        EXPECT_EQ(book.m_pending, std::vector<std::string>{key});
        book.SetDayNote(2030, 1, 3, "后天", FALSE);
        DetachScheduleBook(&book);
    }
    settings.Save(kSaveEverything, TRUE, TRUE);
    EXPECT_EQ(reload().second.at("20300103"), "后天");
}

INSTANTIATE_TEST_SUITE_P(XmlAndRegistry, AppSettingsLinksTest, ::testing::Bool());
