#pragma once
// The schedule's values in the settings' own store: in the registry each value is written at once; in
// the XML file a change reaches the file when the whole settings file is saved (save TRUE), which
// writes every note and reminder from the tables.
#include "calendar/schedule_book.h"

class CSettings;

class SettingsScheduleStore : public ScheduleStore {
public:
    explicit SettingsScheduleStore(CSettings* settings) : m_pSettings(settings) {}
    void SaveValue(const char* subKey, const std::string& name, const std::string& value, BOOL save) override;
    void DeleteValue(const char* subKey, const std::string& name, BOOL save) override;
    // Only the XML file needs it: the registry has every value already.
    void SaveWhole() override;

private:
    // In the registry, opens subKey (created when missing) and runs change on it.
    template <typename Change>
    void ChangeRegistryValue(const char* subKey, Change change);
    void SaveSettingsFile();

    CSettings* m_pSettings;
};
