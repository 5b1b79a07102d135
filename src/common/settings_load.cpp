// The settings load: the choice of store, the defaults, then everything the store holds.
#include "common/app_paths.h"
#include "common/byte_buffer.h"
#include "common/config_store.h"
#include "common/path_helpers.h"
#include "common/settings.h"
#include "common/skin_colours.h"
#include "common/settings_keys.h"
#include "common/settings_links.h"
#include "common/settings_maker_key.h"
#include "common/settings_persist.h"
#include "common/string_helpers.h"
#include "common/xml_document.h"
#include "platform/clock.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr char kSettingsFileName[] = "TovikCfg.xml";
constexpr char kRootElement[] = "TovikConfig";
constexpr COLORREF kOldSkinFrameColor = 0xE99494;

// The skins of the days of the week, Sunday first.
constexpr SkinColours kWeekdaySkins[7] = {
    {0x9E9E9E, 0xD8E9EC, 0xD8E9EC, 0xD8E9EC}, {0xD490E5, 0xFAE8FF, 0xF8DDFF, 0xF8DDFF},
    {0xE5B88F, 0xFAECD9, 0xFFFBDD, 0xFFFBDD}, {0xE99494, 0xFFE8E8, 0xFFD3D3, 0xFFD3D3},
    {0x8DE2A9, 0xE8FFF0, 0xD0FFDF, 0xD0FFDF}, {0x8DCDE2, 0xF6FDFF, 0xDDF7FF, 0xDDF7FF},
    {0x9292E7, 0xE8E8FF, 0xD0D0FF, 0xD0D0FF},
};

// Sub-keys that belong to the schedule panel, which reads them after the settings: a reset keeps them.
constexpr const char* kScheduleKeys[] = {"CLOCK_STR", "PLAN_STR"};
constexpr std::size_t kScheduleTextSize = 8192;

void CorrectSkinColours(CSettings& settings)
{
    if (settings.MainBarFrameColor == kOldSkinFrameColor)
        ApplySkin(settings, {kDefaultMainBarFrameColor, kDefaultMainBarLeftTopColor,
                             kDefaultMainBarRightBtmColor, kDefaultMainBarRightBtm2Color});
    if (settings.SkinWeekChange != 0) ApplySkin(settings, kWeekdaySkins[LocalNow().tm_wday % 7]);
}

void ChooseStorage(CSettings& settings)
{
    const AppPaths paths = GetAppPaths();
    if (paths.localMode) {
        const std::string path = JoinPathText(paths.localDataFolder, kSettingsFileName);
        CopyStringN(settings.xmlPath, path.c_str(), sizeof settings.xmlPath);
        settings.useXml = TRUE;
        return;
    }
    const std::string path = JoinPathText(JoinPathText(GetDataRootFolder(), "tovik"), kSettingsFileName);
    CopyStringN(settings.xmlPath, path.c_str(), sizeof settings.xmlPath);
    settings.ReadStorageChoice();
}

// The next save rebuilds the XML file from what was read; a file that could not be read (damaged, or
// not a settings file) is first copied aside (file.damaged, file.damaged.1, ...) so nothing of it is lost.
void KeepUnreadableSettingsFile(const std::string& path)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes) || bytes.empty()) return;
    CXmlDocument document;
    if (document.SetDocText(bytes) && document.FindElem(kRootElement)) return;
    std::string aside = path + ".damaged";
    for (int n = 1; PathExists(aside); ++n)
        aside = path + ".damaged." + std::to_string(n);
    WritePrivateFileAtomically(aside, bytes);
}

void ReadPluginConfig(CConfigStore& store)
{
    const SettingsLinks& links = GetSettingsLinks();
    if (!links.loadPluginConfig) return;
    const std::vector<BYTE> bytes = ReadBinaryValue(store, "UserCustomConfig");
    if (bytes.empty()) return;
    CByteBuffer stream;
    stream.Append(bytes.data(), static_cast<DWORD>(bytes.size()));
    links.loadPluginConfig(stream);
}

// The schedule's two maps, read only for a receiver: values are entries of one key each.
void ReadScheduleMaps(CConfigStore& store)
{
    const SettingsLinks& links = GetSettingsLinks();
    if (!links.loadScheduleMaps) return;
    std::map<std::string, std::string> clocks, plans;
    for (const auto& [key, entries] :
         {std::pair{kScheduleKeys[0], &clocks}, std::pair{kScheduleKeys[1], &plans}}) {
        if (!store.OpenKey(key, FALSE)) continue;
        char name[256];
        std::vector<char> text(kScheduleTextSize);
        for (int index = 0; store.EnumValue(index, name, sizeof name); ++index) {
            // An XML item is read where the enumeration stands; a registry value by its name.
            if (store.GetString(name, text.data(), static_cast<int>(text.size()), TRUE))
                (*entries)[name] = text.data();
        }
        store.CloseKey();
    }
    links.loadScheduleMaps(clocks, plans);
}

// A sub-key DEBUG_STR asks for the registry settings to be cleared once: every sub-key (the marker
// among them) and every value is deleted. The caller writes back what was loaded.
bool ClearRegistryOnRequest(CConfigStore& store)
{
    if (!store.OpenKey("DEBUG_STR", FALSE)) return false;
    store.CloseKey();
    char name[256];
    for (int index = 0; store.EnumKey(index, name, sizeof name);) {
        const bool kept = std::any_of(std::begin(kScheduleKeys), std::end(kScheduleKeys),
                                      [&](const char* key) { return std::strcmp(key, name) == 0; });
        if (kept || !store.DeleteKeyTree(name)) ++index;
    }
    while (store.EnumValue(0, name, sizeof name) && store.DeleteValue(name)) {
    }
    return true;
}

}  // namespace

void CSettings::Load()
{
    ChooseStorage(*this);
    ResetToDefaults();
    if (useXml) KeepUnreadableSettingsFile(xmlPath);
    const SettingsLinks& links = GetSettingsLinks();
    bool cleared = false;
    {
        CConfigStore store(kMakerKey, GetAppKeyName().c_str(), useXml ? std::string(xmlPath) : std::string(),
                           FALSE);
        ReadTableKeys(store, *this, nullptr);
        CorrectSkinColours(*this);
        if (links.setSendKey) links.setSendKey(SendMsgEnter);
        InitAbsenceModes();
        LoadChatFont(store, *this);
        ReadHotKeys(store, *this);

        std::vector<std::string> memoGroupNames;
        ReadMemoBlobs(store, *this, memoGroupNames);
        ReadBuddyGroups(store, *this, memoGroupNames);

        PrepareChatLog(*this);
        SettleWorkFolder(*this);
        ImportIPMsgNames(store, *this);

        if (store.OpenKey("WINSIZE_STR", TRUE)) {
            ReadTableKeys(store, *this, "WINSIZE_STR");
            store.CloseKey();
        }
        ReadBroadcastList(store, *this);
        ReadGroupRooms(store);
        ReadSpamRules(store, *this);
        ReadRecentContacts(store, *this);
        ReadKeyStore(store, *this);
        ReadTableBlobs(store, *this);
        ReadPluginConfig(store);
        ReadScheduleMaps(store);
        cleared = !useXml && ClearRegistryOnRequest(store);
    }
    // Until written back, the cleared values would live only in memory.
    if (cleared) Save(kSaveEverything, TRUE, FALSE);
}
