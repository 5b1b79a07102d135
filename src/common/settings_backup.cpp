/*
 * Saves registry keys to backup files and puts them back, driven by one table that ties a kind
 * number to its key and its user text. Saving goes from the kind to the key path; restoring starts
 * from the file's extension, which leads back to the kind. A restore checks for a refusal before
 * it touches the registry, then replaces the key, and only after that brings the running settings
 * into line. Settings kept in an XML file are copied as a file and bypass the table.
 */
#include "common/settings_backup.h"

#include "common/config_store.h"
#include "common/path_helpers.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/settings_maker_key.h"
#include "common/settings_persist.h"
#include "platform/file_system.h"
#include "platform/registry.h"

#include <string>
#include <utility>

namespace {

// What each kind saves: the maker's whole key, or a sub-key of the product key.
struct BackupKind {
    // There is no kind 1, because the full backup, kind 0, already uses the extension "tr1".
    int kind;
    const char* subKey;  // null: the maker's key
    const char* contents;
};
constexpr BackupKind kBackupKinds[] = {
    {0, nullptr, "所有的设置信息、群信息、日程安排和提醒数据"},
    {2, "QUNGROUP_STR", "群信息数据"},
    {3, "PLAN_STR", "日程安排数据"},
    {4, "CLOCK_STR", "日程提醒数据"},
    {5, "BROADCAST_STR", "多网段或广域网广播设置"},
    {6, "LASTPERSON_STR", "最近联系人数据"},
};

constexpr char kRestartMessage[] = "还原成功！您需马上重新启动Tovik!";

// Gives null for a number outside the table, 1 included; callers test for that before they use the
// entry.
const BackupKind* FindKind(int kind)
{
    for (const BackupKind& entry : kBackupKinds)
        if (entry.kind == kind) return &entry;
    return nullptr;
}

// Kind 5 gives the maker's key, then "Tovik", then "BROADCAST_STR"; kind 0 stops at the maker's
// key and so covers everything below it.
std::string KeyPathOf(const BackupKind& entry)
{
    std::string path = std::string("software\\") + kMakerKey;
    if (entry.subKey != nullptr) path += "\\" + CSettings::GetAppKeyName() + "\\" + entry.subKey;
    return path;
}

// The lists the running program takes from the restored key at once, through a registry store.
void ReadBackList(int kind, CSettings& settings)
{
    // The registry is read even when the settings live in the XML file, because the restore has
    // just written the list there.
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

int SettingsBackupKindOfFile(const std::string& file)
{
    // The full backup is "tr1", every other kind "tr" and its number.
    const std::string extension = GetPathExtension(file);
    // Building each kind's extension and comparing keeps this the exact inverse of
    // SettingsBackupExtension: "tr5" gives 5, "tr1" gives 0.
    for (const BackupKind& entry : kBackupKinds)
        if (SettingsBackupExtension(entry.kind) == extension) return entry.kind;
    return -1;
}

std::string SettingsBackupContents(int kind)
{
    const BackupKind* entry = FindKind(kind);
    return entry != nullptr ? entry->contents : std::string();
}

SettingsBackupResult SaveSettingsBackup(int kind, const std::string& file)
{
    const BackupKind* entry = FindKind(kind);
    HKEY key = nullptr;
    // The null test must come first, since the key path is built from the entry.
    if (entry == nullptr || RegOpenKey(HKEY_CURRENT_USER, KeyPathOf(*entry).c_str(), &key) != ERROR_SUCCESS)
        return {false, "备份失败！\r\n失败原因：打开注册表失败！"};
    // The outcome is kept in a variable so that the key is closed on failure too.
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
    // The settings file is read completely before the target is written, so a failed read leaves
    // the target untouched.
    if (!ReadWholeFile(settingsFile, text)) return {false, "备份失败！\r\n失败原因：读取配置文件失败！"};
    if (!WritePrivateFileAtomically(file, text)) return {false, "备份失败！可能该文件已经存在或权限不够."};
    return {true, "备份成功！"};
}

std::string SettingsBackupRestoreRefusal(const std::string& file, const CSettings* settings)
{
    const int kind = SettingsBackupKindOfFile(file);
    // Kinds 5 and 6 pass even with XML storage, because RestoreSettingsBackup reads them back and
    // saves them to the XML file.
    if (settings == nullptr || !settings->useXml || kind < 0 || kind == 5 || kind == 6) return {};
    return "未还原：此备份保存的是注册表中的" + SettingsBackupContents(kind) +
           "，而现在的设置保存在XML配置文件中，还原它不会改变现在的设置。\r\n"
           "XML配置文件的备份请用“还原备份的XML配置数据”还原。";
}

SettingsBackupResult RestoreSettingsBackup(const std::string& file, CSettings* settings)
{
    const int kind = SettingsBackupKindOfFile(file);
    if (kind < 0) return {false, "还原失败！"};
    if (std::string refusal = SettingsBackupRestoreRefusal(file, settings); !refusal.empty())
        return {false, std::move(refusal)};
    // A list that is empty now has no key (the group rooms' goes with the last room): it is made again.
    HKEY key = nullptr;
    // FindKind cannot return null here: a kind that is not negative came from the table.
    if (RegCreateKey(HKEY_CURRENT_USER, KeyPathOf(*FindKind(kind)).c_str(), &key) != ERROR_SUCCESS)
        return {false, "还原失败！\r\n失败原因：打开注册表失败！"};
    const bool restored = RegRestoreKey(key, file.c_str()) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (!restored) return {false, "还原失败！"};
    const SettingsBackupResult restart{true, kRestartMessage, true};
    // With no settings object nothing can be read back, so the registry is all that changes; kinds
    // 5 and 6 then ask for no restart.
    if (settings == nullptr)
        return kind == 5 || kind == 6 ? SettingsBackupResult{true, "还原成功！"} : restart;
    switch (kind) {
        case 0:
            // The full backup contains the group rooms as well, so after the reload it needs the
            // same protection and restart as kind 2.
            settings->Load();
            [[fallthrough]];
        case 2:
            // Rooms written at this run's end would replace the restored ones before the restart.
            settings->keepStoredGroupRooms = TRUE;
            return restart;
        case 5:
        case 6:
            ReadBackList(kind, *settings);
            // The lists were read from the registry, which is not the store in use here, so they
            // must be written to the XML file. If that fails the result is not done, although the
            // registry and the lists in memory already hold the restored data.
            if (settings->useXml && !settings->Save(kSaveMainValues | kSaveRecentContacts, TRUE, FALSE))
                return {false, "还原成功，但保存XML配置文件失败！"};
            return {true, "还原成功！"};
        // Kinds 3 and 4 are not read back here, so their data waits for the restart.
        default:
            return restart;
    }
}
