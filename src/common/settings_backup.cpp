#include "common/settings_backup.h"

#include "common/config_store.h"
#include "common/path_helpers.h"
#include "common/settings.h"
#include "common/settings_maker_key.h"
#include "common/settings_persist.h"
#include "platform/file_system.h"
#include "platform/registry.h"

#include <string>

namespace {

// What each kind saves: the maker's whole key, or a sub-key of the product key.
struct BackupKind {
    int kind;
    const char* subKey;  // null: the maker's key
};
constexpr BackupKind kBackupKinds[] = {
    {0, nullptr},         {2, "QUNGROUP_STR"},  {3, "PLAN_STR"},
    {4, "CLOCK_STR"},     {5, "BROADCAST_STR"}, {6, "LASTPERSON_STR"},
};

constexpr char kRestartMessage[] = "还原成功！您需马上重新启动Tovik!";

const BackupKind* FindKind(int kind)
{
    for (const BackupKind& entry : kBackupKinds)
        if (entry.kind == kind) return &entry;
    return nullptr;
}

std::string KeyPathOf(const BackupKind& entry)
{
    std::string path = std::string("software\\") + kMakerKey;
    if (entry.subKey != nullptr) path += "\\" + CSettings::GetAppKeyName() + "\\" + entry.subKey;
    return path;
}

// The full backup is "tr1", every other kind "tr" and its number.
int KindOfExtension(const std::string& extension)
{
    for (const BackupKind& entry : kBackupKinds)
        if (SettingsBackupExtension(entry.kind) == extension) return entry.kind;
    return -1;
}

// The lists the running program takes from the restored key at once, through a registry store.
void ReadBackList(int kind, CSettings& settings)
{
    CConfigStore store(kMakerKey, CSettings::GetAppKeyName().c_str(), std::string(), FALSE);
    if (kind == 5)
        ReadBroadcastList(store, settings);
    else
        ReadRecentContacts(store, settings);
}

}  // namespace

std::string SettingsBackupExtension(int kind)
{
    if (FindKind(kind) == nullptr) return {};
    return "tr" + std::to_string(kind == 0 ? 1 : kind);
}

SettingsBackupResult SaveSettingsBackup(int kind, const std::string& file)
{
    const BackupKind* entry = FindKind(kind);
    HKEY key = nullptr;
    if (entry == nullptr || RegOpenKey(HKEY_CURRENT_USER, KeyPathOf(*entry).c_str(), &key) != ERROR_SUCCESS)
        return {false, "备份失败！\r\n失败原因：打开注册表失败！"};
    const bool saved = RegSaveKey(key, file.c_str()) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (!saved) return {false, "备份失败！可能该文件已经存在或权限不够."};
    return {true, "备份成功！"};
}

bool SettingsBackupHasKey(int kind)
{
    const BackupKind* entry = FindKind(kind);
    HKEY key = nullptr;
    if (entry == nullptr || RegOpenKey(HKEY_CURRENT_USER, KeyPathOf(*entry).c_str(), &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

SettingsBackupResult SaveSettingsFileCopy(const std::string& settingsFile, const std::string& file)
{
    std::string text;
    if (!ReadWholeFile(settingsFile, text)) return {false, "备份失败！\r\n失败原因：读取配置文件失败！"};
    if (!WritePrivateFileAtomically(file, text)) return {false, "备份失败！可能该文件已经存在或权限不够."};
    return {true, "备份成功！"};
}

SettingsBackupResult RestoreSettingsBackup(const std::string& file, CSettings* settings)
{
    const int kind = KindOfExtension(GetPathExtension(file));
    if (kind < 0) return {false, "还原失败！"};
    // A list that is empty now has no key (the group rooms' goes with the last room): it is made again.
    HKEY key = nullptr;
    if (RegCreateKey(HKEY_CURRENT_USER, KeyPathOf(*FindKind(kind)).c_str(), &key) != ERROR_SUCCESS)
        return {false, "还原失败！\r\n失败原因：打开注册表失败！"};
    const bool restored = RegRestoreKey(key, file.c_str()) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (!restored) return {false, "还原失败！"};
    if (settings == nullptr) return {true, kind == 5 || kind == 6 ? "还原成功！" : kRestartMessage};
    switch (kind) {
        case 0:
            settings->Load();
            [[fallthrough]];
        case 2:
            // Rooms written at this run's end would replace the restored ones before the restart.
            settings->keepStoredGroupRooms = TRUE;
            return {true, kRestartMessage};
        case 5:
        case 6:
            ReadBackList(kind, *settings);
            return {true, "还原成功！"};
        default:
            return {true, kRestartMessage};
    }
}
