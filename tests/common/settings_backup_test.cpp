// Settings backups: a full backup restored on a fresh home gives back the same store and settings, the
// lists a restore touches reach the running program as they should, and a damaged or foreign file is
// refused without changing anything.
#include "common/settings.h"
#include "common/settings_backup.h"
#include "common/settings_keys.h"
#include "common/settings_links.h"
#include "common/string_helpers.h"
#include "settings_store_fixture.h"
#include "support/test_folder.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr char kMakerPath[] = "software\\ORVANTEL";

// Every key and value below the path, as "key\path|value name" -> type and bytes.
void DumpKey(const std::string& path, const std::string& shown, std::map<std::string, std::string>& out)
{
    HKEY key = nullptr;
    if (RegOpenKey(HKEY_CURRENT_USER, path.c_str(), &key) != ERROR_SUCCESS) return;
    out[shown] = "<key>";
    char name[512];
    static BYTE data[1 << 20];
    for (DWORD index = 0;; ++index) {
        DWORD nameSize = sizeof name, type = 0, dataSize = sizeof data;
        if (RegEnumValue(key, index, name, &nameSize, &type, data, &dataSize) != ERROR_SUCCESS) break;
        out[shown + "|" + name] = std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data), dataSize);
    }
    std::vector<std::string> subKeys;
    for (DWORD index = 0;; ++index) {
        DWORD nameSize = sizeof name;
        if (RegEnumKeyEx(key, index, name, &nameSize) != ERROR_SUCCESS) break;
        subKeys.emplace_back(name);
    }
    RegCloseKey(key);
    for (const std::string& sub : subKeys)
        DumpKey(path + "\\" + sub, shown + "\\" + sub, out);
}

std::map<std::string, std::string> StoreDump()
{
    std::map<std::string, std::string> dump;
    DumpKey(kMakerPath, "", dump);
    return dump;
}

void ExpectSameStore(const std::map<std::string, std::string>& now, const std::map<std::string, std::string>& before)
{
    for (const auto& [name, value] : before) {
        const auto found = now.find(name);
        EXPECT_TRUE(found != now.end() && found->second == value) << name;
    }
    for (const auto& [name, value] : now)
        EXPECT_TRUE(before.count(name)) << name;
}

std::string Checksummed(const std::string& tree)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(tree), QCryptographicHash::Sha256);
    return "TovikSavedKey 1 " + digest.toHex().toStdString() + "\n" + tree;
}

class SettingsBackupTest : public SettingsStoreTest {
protected:
    void SetUp() override
    {
        SettingsStoreTest::SetUp();
        ChooseXml(false);  // backups are of the settings kept in the registry
        folder = FreshTestFolder();
    }

    // Settings unlike the defaults in every kind of stored thing, saved to the registry.
    static void FillAndSave(CSettings& settings)
    {
        settings.Load();
        CopyStringN(settings.NICKNAMESTR_STR, "备份的人", sizeof settings.NICKNAMESTR_STR);
        settings.TovikPortNo = 2600;
        settings.memoNickNames["001122334455"] = "老王";
        settings.memoUsesInfos["001122334455"] = "1#~$#2#~$#3#~$#4#~$#5#~$#6#~$#";
        settings.memoGroupNames["001122334455"] = "同事";
        settings.SetBroadcastAddresses({"198.18.0.7"});
        settings.LASTPERSON_STR = {"老王(00-11-22-33-44-55)"};
        settings.lastPersonKeys = {"001122334455"};
        settings.Save(kSaveEverything, TRUE, FALSE);
        // A load adds the memo group to the buddy groups: the store as a running program keeps it.
        settings.Load();
        settings.Save(kSaveEverything, TRUE, FALSE);
        SetRegistryBinary(std::string(kSettingsKeyPath) + "\\QUNGROUP_STR", "0000abcd", {1, 2, 3});
    }

    std::string folder;
};

TEST_F(SettingsBackupTest, AFullBackupRestoredOnAFreshHomeGivesTheSameSettings)
{
    CSettings original;
    FillAndSave(original);
    const std::map<std::string, std::string> saved = StoreDump();
    const std::string file = folder + "/all.tr1";
    const SettingsBackupResult backup = SaveSettingsBackup(0, file);
    EXPECT_TRUE(backup.done);
    EXPECT_EQ(backup.message, "备份成功！");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the backup holds the private key";
    // A second backup to the same file does not replace it.
    EXPECT_EQ(SaveSettingsBackup(0, file).message, "备份失败！可能该文件已经存在或权限不够.");

    // A new home: the program starts with defaults, then the user restores.
    DiscardRegistryCache();
    RemovePath(UserConfigHome());
    ChooseXml(false);
    CSettings fresh;
    fresh.Load();
    ASSERT_NE(StoreDump(), saved);
    const SettingsBackupResult restore = RestoreSettingsBackup(file, &fresh);
    EXPECT_TRUE(restore.done);
    EXPECT_EQ(restore.message, "还原成功！您需马上重新启动Tovik!");
    ExpectSameStore(StoreDump(), saved);
    EXPECT_STREQ(fresh.NICKNAMESTR_STR, original.NICKNAMESTR_STR);
    EXPECT_EQ(fresh.TovikPortNo, original.TovikPortNo);
    EXPECT_EQ(fresh.memoNickNames, original.memoNickNames);
    EXPECT_EQ(fresh.memoUsesInfos, original.memoUsesInfos);
    EXPECT_EQ(fresh.memoGroupNames, original.memoGroupNames);
    EXPECT_EQ(fresh.BROADCAST_STR, original.BROADCAST_STR);
    EXPECT_EQ(fresh.LASTPERSON_STR, original.LASTPERSON_STR);

    // The run's end saves its settings, yet the restored rooms wait for the restart untouched.
    SettingsLinks links;
    links.groupRooms = [] { return std::vector<GroupRecordBytes>{}; };
    SetSettingsLinks(links);
    fresh.Save(kSaveMainValues | kSaveGroupRooms, TRUE, FALSE);
    ExpectSameStore(StoreDump(), saved);
}

TEST_F(SettingsBackupTest, PartialRestoresTakeEffectAsTheirKindSays)
{
    CSettings settings;
    FillAndSave(settings);
    ASSERT_TRUE(SaveSettingsBackup(5, folder + "/subnets.tr5").done);
    ASSERT_TRUE(SaveSettingsBackup(2, folder + "/rooms.tr2").done);
    // A recent-contact list with one good entry and two that are no contact.
    SetRegistryString(std::string(kSettingsKeyPath) + "\\LASTPERSON_STR", "1", "没有括号");
    SetRegistryString(std::string(kSettingsKeyPath) + "\\LASTPERSON_STR", "2", "短(00-11)");
    ASSERT_TRUE(SaveSettingsBackup(6, folder + "/recent.tr6").done);
    // Nothing of the day notes is stored yet: no key to save.
    EXPECT_EQ(SaveSettingsBackup(3, folder + "/notes.tr3").message, "备份失败！\r\n失败原因：打开注册表失败！");

    settings.SetBroadcastAddresses({});
    settings.LASTPERSON_STR.clear();
    settings.lastPersonKeys.clear();
    settings.Save(kSaveEverything, TRUE, FALSE);

    const SettingsBackupResult subnets = RestoreSettingsBackup(folder + "/subnets.tr5", &settings);
    EXPECT_EQ(subnets.message, "还原成功！");
    EXPECT_FALSE(subnets.needsRestart);
    EXPECT_EQ(settings.BROADCAST_STR, std::vector<std::string>{"198.18.0.7"});
    EXPECT_EQ(RestoreSettingsBackup(folder + "/recent.tr6", &settings).message, "还原成功！");
    EXPECT_EQ(settings.LASTPERSON_STR, std::vector<std::string>{"老王(00-11-22-33-44-55)"});
    EXPECT_EQ(settings.lastPersonKeys, std::vector<std::string>{"001122334455"});
    // Group rooms need the restart; the settings in memory stay as they were.
    settings.TovikPortNo = 2700;
    const SettingsBackupResult rooms = RestoreSettingsBackup(folder + "/rooms.tr2", &settings);
    EXPECT_EQ(rooms.message, "还原成功！您需马上重新启动Tovik!");
    EXPECT_TRUE(rooms.needsRestart);
    EXPECT_EQ(settings.TovikPortNo, 2700);
    EXPECT_TRUE(settings.keepStoredGroupRooms);
}

TEST_F(SettingsBackupTest, ADamagedOrForeignBackupIsRefusedAndChangesNothing)
{
    CSettings settings;
    FillAndSave(settings);
    const std::string good = folder + "/good.tr1";
    ASSERT_TRUE(SaveSettingsBackup(0, good).done);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(good, bytes));
    const std::string tree = bytes.substr(bytes.find('\n') + 1);
    std::string flipped = bytes;
    flipped[flipped.size() / 2] ^= 0x20;

    struct Case {
        const char* name;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"cut.tr1", bytes.substr(0, bytes.size() - 7)},
        {"header-only.tr1", bytes.substr(0, bytes.find('\n') + 1)},
        {"magic.tr1", "TovikSavedKey 2" + bytes.substr(15)},
        {"checksum.tr1", flipped},
        {"plain-tree.tr1", tree},
        {"empty.tr1", ""},
        // Well checksummed, but lying inside.
        {"huge-length.tr1", Checksummed("TovikRegistry 1\nV 1 4 18446744073709551615\nname\nend\n")},
        {"key-path.tr1", Checksummed("TovikRegistry 1\nK 1 11\n..\\..\\Other\nend\n")},
        {"key-depth.tr1", Checksummed("TovikRegistry 1\nK 3 1\na\nend\n")},
        {"twice.tr1", Checksummed("TovikRegistry 1\nK 1 1\na\nK 1 1\nA\nend\n")},
        // Good content under names that are no backup kind.
        {"upper.TR1", bytes},
        {"seven.tr7", bytes},
        {"none", bytes},
    };
    const std::map<std::string, std::string> before = StoreDump();
    const std::string nickName = settings.NICKNAMESTR_STR;
    for (const Case& entry : cases) {
        const std::string path = folder + "/" + entry.name;
        ASSERT_TRUE(WriteFileAtomically(path, entry.content));
        const SettingsBackupResult result = RestoreSettingsBackup(path, &settings);
        EXPECT_FALSE(result.done) << entry.name;
        EXPECT_EQ(result.message, "还原失败！") << entry.name;
        EXPECT_EQ(StoreDump(), before) << entry.name;
    }
    // A folder, or a file far beyond any settings, is not read at all.
    ASSERT_TRUE(CreateFolderTree(folder + "/folder.tr1"));
    EXPECT_FALSE(RestoreSettingsBackup(folder + "/folder.tr1", &settings).done);
    const std::string large = folder + "/large.tr1";
    ASSERT_TRUE(WriteFileAtomically(large, bytes));
    ASSERT_EQ(truncate(large.c_str(), 65 * 1024 * 1024), 0);
    EXPECT_FALSE(RestoreSettingsBackup(large, &settings).done);
    EXPECT_EQ(StoreDump(), before);
    EXPECT_EQ(settings.NICKNAMESTR_STR, nickName);
    EXPECT_FALSE(settings.keepStoredGroupRooms);

    DiscardRegistryCache();  // what the next start reads
    EXPECT_EQ(StoreDump(), before);
}

}  // namespace
