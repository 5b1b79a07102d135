/*
 * Sends single schedule changes to the registry or the XML file, whichever useXml names at the
 * time of the call. In XML mode name and value are not used and the whole file is rewritten, so
 * the tables must hold the change before the call. With no settings attached the public methods do
 * nothing.
 */
#include "calendar/settings_schedule_store.h"

#include "common/config_store.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/settings_maker_key.h"

template <typename Change>
void SettingsScheduleStore::ChangeRegistryValue(const char* subKey, Change change)
{
    CConfigStore store(kMakerKey, CSettings::GetAppKeyName().c_str(), std::string(), TRUE);
    // When the subkey cannot be opened, change does not run and the caller is not told.
    if (!store.OpenKey(subKey, TRUE)) return;
    change(store);
    store.CloseKey();
}

void SettingsScheduleStore::SaveSettingsFile()
{
    // Uses m_pSettings without a test; the callers have already ruled out null.
    m_pSettings->Save(kSaveEverything, TRUE, FALSE);
}

void SettingsScheduleStore::SaveValue(const char* subKey, const std::string& name, const std::string& value,
                                      BOOL save)
{
    if (m_pSettings == nullptr) return;
    // XML storage never reads the registry, so nothing is written there in that mode.
    if (m_pSettings->useXml) {
        if (save) SaveSettingsFile();
        return;
    }
    ChangeRegistryValue(subKey, [&](CConfigStore& store) { store.SetString(name.c_str(), value.c_str()); });
}

void SettingsScheduleStore::DeleteValue(const char* subKey, const std::string& name, BOOL save)
{
    if (m_pSettings == nullptr) return;
    if (m_pSettings->useXml) {
        if (save) SaveSettingsFile();
        return;
    }
    ChangeRegistryValue(subKey, [&](CConfigStore& store) { store.DeleteValue(name.c_str()); });
}

void SettingsScheduleStore::SaveWhole()
{
    if (m_pSettings != nullptr && m_pSettings->useXml) SaveSettingsFile();
}
