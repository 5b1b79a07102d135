// Where the settings live: the XML file or the registry, as win.ini's section "TovikConfigInfo" says.
#include "common/app_paths.h"
#include "common/config_store.h"
#include "common/path_helpers.h"
#include "common/settings.h"
#include "common/settings_maker_key.h"
#include "common/string_helpers.h"
#include "platform/profile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr char kSection[] = "TovikConfigInfo";

// An installation that already keeps its settings in the registry goes on doing so.
bool RegistrySettingsExist()
{
    CConfigStore store(nullptr, nullptr, std::string(), FALSE);
    return store.OpenKey(kMakerKey, FALSE) && store.OpenKey(CSettings::GetAppKeyName().c_str(), FALSE);
}

}  // namespace

void CSettings::ReadStorageChoice()
{
    char value[MAX_PATH] = {};
    GetProfileString(kSection, "ReadCfgFromXml", RegistrySettingsExist() ? "0" : "1", value, sizeof value);
    useXml = std::atoi(value);
    const std::string defaultPath = xmlPath;
    GetProfileString(kSection, "xmlFileSavePath", defaultPath.c_str(), xmlPath, sizeof xmlPath);
}

void CSettings::WriteStorageChoice() const
{
    WriteProfileString(kSection, "ReadCfgFromXml", std::to_string(useXml).c_str());
    char path[MAX_PATH];
    CopyStringN(path, xmlPath, sizeof path);
    WriteProfileString(kSection, "xmlFileSavePath", path);
}
