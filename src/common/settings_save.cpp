// The settings save: the groups of values the caller names, into the store the last load chose.
#include "common/app_paths.h"
#include "common/byte_buffer.h"
#include "common/config_store.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/settings_links.h"
#include "common/settings_maker_key.h"
#include "common/settings_persist.h"

#include <map>
#include <string>
#include <vector>

namespace {

// The chat links opened are remembered only up to this length, then forgotten all at once.
constexpr std::size_t kMaxUrlLinkHistory = 1020;

// Writes the main group in a fixed sequence. The settings are not const because the link history
// may be emptied here and WriteTableKeys may pull values back into range before it stores them.
void WriteMainValues(CConfigStore& store, CSettings& settings, BOOL localMode)
{
    // A history of 1019 stays whole, one of 1020 is emptied in memory before the table keys are
    // written.
    if (settings.UrlLinkHistroy.size() >= kMaxUrlLinkHistory) settings.UrlLinkHistroy.clear();
    WriteTableKeys(store, settings, kSaveMainValues, localMode);
    // The links are optional callbacks, so each is tested before it is called.
    const SettingsLinks& links = GetSettingsLinks();
    if (links.setSaveChatLog) links.setSaveChatLog(settings.LOGCHECK_STR);
    if (links.setChatLogPath) links.setChatLogPath(settings.LOGFILE_STR);
    WriteMemoBlobs(store, settings);
    WriteBuddyGroups(store, settings);
    WriteTableBlobs(store, settings);
    WriteBroadcastList(store, settings, !settings.useXml);
    WriteSpamRules(store, settings, !settings.useXml);
    WriteHotKeys(store, settings);
    // One of the two calls is made on each save of this group, whether or not StartRun has
    // changed.
    if (settings.StartRun != 0)
        settings.SetAutoStart();
    else
        settings.RemoveAutoStart();
}

// Gets both maps through a callback and stores each under its own subkey, one text per map entry.
// Without the callback, or when it reports failure, nothing is written.
void WriteSchedule(CConfigStore& store)
{
    const SettingsLinks& links = GetSettingsLinks();
    std::map<std::string, std::string> clocks, plans;
    if (!links.scheduleMaps || !links.scheduleMaps(clocks, plans)) return;
    for (const auto& [name, entries] : {std::pair{"CLOCK_STR", &clocks}, std::pair{"PLAN_STR", &plans}}) {
        // CloseKey pairs only with an OpenKey that succeeded; a subkey that fails is skipped and
        // the other is still tried.
        if (!store.OpenKey(name, TRUE)) continue;
        for (const auto& [key, text] : *entries)
            store.SetString(key.c_str(), text.c_str(), TRUE);
        store.CloseKey();
    }
}

// The callback fills a buffer that is stored as one binary value. Without a callback the value is
// not touched.
void WritePluginConfig(CConfigStore& store)
{
    const SettingsLinks& links = GetSettingsLinks();
    if (!links.savePluginConfig) return;
    CByteBuffer stream;
    links.savePluginConfig(stream);
    store.SetBinary("UserCustomConfig", stream.GetData(), stream.GetLength());
}

}  // namespace

// In registry mode flags choose the groups, but the plugin configuration is written even with
// flags 0. The return value is that of Finish; failures of single writes are not reported
// separately.
BOOL CSettings::Save(DWORD flags, BOOL allowInXmlMode, BOOL withSchedule)
{
    // TRUE here means that nothing was due, not that something was stored.
    if (useXml && !allowInXmlMode) return TRUE;
    const BOOL localMode = GetAppPaths().localMode;
    BOOL written = FALSE;
    {
        CConfigStore store(kMakerKey, GetAppKeyName().c_str(), useXml ? std::string(xmlPath) : std::string(),
                           TRUE);
        // An XML file is rebuilt from nothing, so it always receives every group.
        const auto wanted = [&](DWORD group) { return useXml || (flags & group) != 0; };
        if (wanted(kSaveMainValues)) WriteMainValues(store, *this, localMode);
        if (wanted(kSaveRecentContacts)) WriteRecentContacts(store, *this);
        // keepStoredGroupRooms protects the rooms in the registry only. A rebuilt XML file would
        // lose them if they were left out.
        if (wanted(kSaveGroupRooms) && (useXml || !keepStoredGroupRooms)) WriteGroupRooms(store);
        if (wanted(kSaveChatFont)) WriteTableKeys(store, *this, kSaveChatFont, localMode);
        if (wanted(kSaveColumnWidths)) WriteTableKeys(store, *this, kSaveColumnWidths, localMode);
        if (wanted(kSaveKeyStore)) WriteKeyStore(store, *this);
        if (useXml || withSchedule) WriteSchedule(store);
        WritePluginConfig(store);
        if (!localMode) WriteStorageChoice();
        // Finish comes after the last write, and the block then ends the store's life before the
        // function returns.
        written = store.Finish();
    }
    return written;
}
