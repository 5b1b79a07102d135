/*
 * Checks the registry calls against the files that hold their data. Keys under HKEY_CURRENT_USER
 * live in a cached tree backed by one hive file, and the tests call DiscardRegistryCache() to make
 * the next call read that file again, as a new process would. The Run key under HKEY_LOCAL_MACHINE
 * is different: its value is a desktop autostart entry, which the last tests follow down to the
 * splitting and quoting of command lines. Tests of one run can share the hive, so they use
 * different key names.
 */
#include "platform/registry.h"

#include "platform/autostart_entry.h"
#include "platform/desktop_exec_line.h"
#include "platform/file_system.h"
#include "platform/user_folders.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// "嘰" ends in the byte '\': a path splitter that ignores double-byte characters cuts it in two.
const std::string kGbkKey = "设置\\嘰";
const char* const kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\";

std::string HivePath()
{
    return UserConfigHome() + "/tovik/registry-hkcu";
}

HKEY Create(HKEY parent, const std::string& path)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKey(parent, path.c_str(), &key), ERROR_SUCCESS) << path;
    return key;
}

// Bytes go in as given, so a REG_SZ caller must include the terminator. A failed ASSERT leaves
// just this helper; the calling test goes on.
void SetValue(HKEY key, const char* name, DWORD type, const std::string& data)
{
    ASSERT_EQ(RegSetValueEx(key, name, type, reinterpret_cast<const BYTE*>(data.data()), data.size()),
              ERROR_SUCCESS);
}

// The value as stored, or "<missing>".
std::string Query(HKEY key, const char* name, DWORD* type = nullptr)
{
    // The first call, without a buffer, asks for the size; the second fetches that many bytes,
    // terminator included.
    DWORD size = 0;
    if (RegQueryValueEx(key, name, type, nullptr, &size) != ERROR_SUCCESS) return "<missing>";
    std::string data(size, '\0');
    EXPECT_EQ(RegQueryValueEx(key, name, nullptr, reinterpret_cast<BYTE*>(data.data()), &size),
              ERROR_SUCCESS);
    return data;
}

std::string QueryPath(const std::string& path, const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKey(HKEY_CURRENT_USER, path.c_str(), &key) != ERROR_SUCCESS) return "<no key>";
    std::string data = Query(key, name);
    RegCloseKey(key);
    return data;
}

std::vector<std::string> SubKeys(HKEY key)
{
    std::vector<std::string> names;
    char name[64];
    // size goes in as the room in name and comes out as the length, so it is reset each round. An
    // error ends the listing, even one caused by a name too long for the buffer.
    for (DWORD i = 0, size = sizeof name; RegEnumKeyEx(key, i, name, &size) == ERROR_SUCCESS;
         ++i, size = sizeof name)
        names.push_back(name);
    return names;
}

std::vector<std::string> ValueNames(HKEY key)
{
    std::vector<std::string> names;
    char name[64];
    for (DWORD i = 0, size = sizeof name;
         RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, size = sizeof name)
        names.push_back(name);
    return names;
}

std::string AllBytes()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes + "\n\nV 1 2 3\n";  // record-like text inside data must not confuse the file
}

TEST(RegistryTest, EveryValueTypeSurvivesANewProcess)
{
    // Strings carry their terminator: "default" is 7 characters and 8 bytes. The empty name stands
    // for the key's default value, and "Empty" checks that zero bytes of data still make a value.
    const struct {
        const char* name;
        DWORD type;
        std::string data;
    } values[] = {
        {"Count", REG_DWORD, std::string("\xFF\xFF\xFF\xFF", 4)},
        {"昵称", REG_SZ, std::string("张三 嘰\\x") + '\0'},
        {"Blob", REG_BINARY, AllBytes()},
        {"Empty", REG_BINARY, ""},
        {"", REG_SZ, std::string("default", 8)},
    };
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\ORVANTEL\\" + kGbkKey);
    for (const auto& v : values)
        SetValue(key, v.name, v.type, v.data);
    // A failed write shows in the result of the close, so the file is examined only after it.
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    struct stat info {};
    ASSERT_EQ(stat((UserConfigHome() + "/tovik/registry-hkcu").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the settings hold secrets";

    DiscardRegistryCache();
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, ("software\\orvantel\\" + kGbkKey).c_str(), &key), ERROR_SUCCESS);
    for (const auto& v : values) {
        DWORD type = 0;
        EXPECT_EQ(Query(key, v.name, &type), v.data) << v.name;
        EXPECT_EQ(type, v.type) << v.name;
    }
    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "SOFTWARE\\ORVANTEL\\设置", &parent), ERROR_SUCCESS);
    // One child with the whole name proves the path was split between characters; splitting at
    // each '\' byte would leave the lone first byte of "嘰" as the name.
    EXPECT_EQ(SubKeys(parent), std::vector<std::string>{"嘰"});
    RegCloseKey(parent);
    RegCloseKey(key);
}

TEST(RegistryTest, ReadsReportSizesAndShortBuffers)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Sizes");
    SetValue(key, "Text", REG_SZ, std::string("hello", 6));
    BYTE small[3];
    DWORD size = sizeof small;
    // Three bytes of room for six of data: the call fails but still reports the size needed.
    EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(RegQueryValueEx(key, "Other", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    HKEY sub = Create(key, "Sub");
    SetValue(sub, nullptr, REG_SZ, std::string("42", 3));
    char text[10];
    LONG length = sizeof text;
    EXPECT_EQ(RegQueryValue(key, "Sub", text, &length), ERROR_SUCCESS);
    EXPECT_STREQ(text, "42");

    char name[4];
    DWORD nameSize = sizeof name;
    SetValue(key, "LongName", REG_DWORD, "abcd");
    // Value 0 is "Text" and value 1 "LongName", whose 8 characters do not fit in 4 bytes; index 2
    // is past the end. The two errors must differ, or a caller would take a short buffer for the
    // end of the list.
    EXPECT_EQ(RegEnumValue(key, 1, name, &nameSize, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    nameSize = sizeof name;
    EXPECT_EQ(RegEnumValue(key, 2, name, &nameSize, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(sub);
    RegCloseKey(key);
}

TEST(RegistryTest, EnumerationOrderAndCaseKeptAsWritten)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Order");
    for (const char* name : {"beta", "Alpha", "_under", "Gamma"})
        RegCloseKey(Create(key, name));
    RegCloseKey(Create(key, "ALPHA\\inner"));  // the same key, whatever the case
    for (const char* name : {"z", "a", "M"})
        SetValue(key, name, REG_DWORD, "1234");
    SetValue(key, "A", REG_DWORD, "5678");  // replaces "a" in place

    // Subkeys come sorted as if in upper case, where '_' (0x5F) follows 'Z' (0x5A); in lower case
    // it would precede 'a' (0x61) and "_under" would lead. Values keep the order of first writing.
    EXPECT_EQ(SubKeys(key), (std::vector<std::string>{"Alpha", "beta", "Gamma", "_under"}));
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"z", "a", "M"}));
    EXPECT_EQ(Query(key, "a"), "5678");
    RegCloseKey(key);
}

TEST(RegistryTest, DeletesValuesAndLeafKeysOnly)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Del");
    HKEY leaf = Create(key, "Mid\\Leaf");
    SetValue(key, "v", REG_DWORD, "1234");

    EXPECT_EQ(RegDeleteValue(key, "V"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "v"), ERROR_FILE_NOT_FOUND);
    // Mid still has Leaf below it; it can go once it has no subkeys.
    EXPECT_EQ(RegDeleteKey(key, "Mid"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(key, "Mid\\Leaf"), ERROR_SUCCESS);
    // The handle outlives its key: it refuses writes but must still be closed.
    EXPECT_NE(RegSetValueEx(leaf, "x", REG_DWORD, reinterpret_cast<const BYTE*>("1234"), 4), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(key, "Mid"), ERROR_SUCCESS);
    EXPECT_TRUE(SubKeys(key).empty());
    RegCloseKey(leaf);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

    DiscardRegistryCache();
    EXPECT_EQ(QueryPath("Del\\Mid", nullptr), "<no key>");
}

TEST(RegistryTest, SavedKeyRestoresIntoAnotherKey)
{
    const std::string file = FreshTestFolder() + "/backup.tr1";
    // A key of its own: other tests of the run leave keys under the program's usual one.
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\SavedKeySource");
    HKEY sub = Create(key, "Tovik\\BROADCAST_STR");
    SetValue(sub, "0", REG_SZ, std::string("10.0.0.1", 9));
    SetValue(key, "Top", REG_BINARY, AllBytes());
    EXPECT_EQ(RegSaveKey(key, file.c_str()), ERROR_SUCCESS);
    EXPECT_EQ(RegSaveKey(key, file.c_str()), ERROR_ALREADY_EXISTS);

    HKEY target = Create(HKEY_CURRENT_USER, "Restored");
    // Old content that the restore has to remove: it replaces the key's values and subkeys instead
    // of merging.
    SetValue(target, "Old", REG_DWORD, "1234");
    RegCloseKey(Create(target, "OldKey"));
    EXPECT_EQ(RegRestoreKey(target, file.c_str()), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(target), std::vector<std::string>{"Tovik"});
    EXPECT_EQ(ValueNames(target), std::vector<std::string>{"Top"});

    // A damaged backup changes nothing.
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(file, bytes));
    const std::string damaged = FreshTestFolder() + "/cut.tr1";
    // Without its last 10 bytes the backup is refused as a whole; the reads at the end show that
    // the earlier restore is still there.
    ASSERT_TRUE(WriteFileAtomically(damaged, bytes.substr(0, bytes.size() - 10)));
    EXPECT_EQ(RegRestoreKey(target, damaged.c_str()), ERROR_BADDB);
    for (HKEY k : {sub, key, target})
        RegCloseKey(k);

    DiscardRegistryCache();  // a restore is written at once
    EXPECT_EQ(QueryPath("Restored\\Tovik\\BROADCAST_STR", "0"), std::string("10.0.0.1", 9));
    EXPECT_EQ(QueryPath("Restored", "Top"), AllBytes());
}

TEST(RegistryTest, DamagedHiveReadsEmptyAndIsSetAside)
{
    const std::string garbage = "TovikRegistry 1\nV 4 9999 4\nab";
    ASSERT_TRUE(CreateFolderTree(UserConfigHome() + "/tovik"));
    ASSERT_TRUE(WriteFileAtomically(HivePath(), garbage));
    // Drops any tree cached by earlier tests, which would otherwise hide the damaged file.
    DiscardRegistryCache();

    EXPECT_EQ(QueryPath("Anything", nullptr), "<no key>");
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(HivePath() + ".damaged", kept));
    EXPECT_EQ(kept, garbage);
    HKEY key = Create(HKEY_CURRENT_USER, "Fresh");
    SetValue(key, "v", REG_DWORD, "1234");
    RegCloseKey(key);
    DiscardRegistryCache();
    EXPECT_EQ(QueryPath("Fresh", "v"), "1234");
}

TEST(RegistryTest, FailedWriteLeavesTheOldHive)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Safe");
    SetValue(key, "v", REG_SZ, std::string("old", 4));
    RegCloseKey(key);

    // The limit is set in a child because it would otherwise hit the later writes of the whole
    // test run.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The new hive is far larger than the file size limit, so its write breaks off half-way.
        signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past 4096 bytes returns an error instead of ending the
        // child.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        HKEY big = nullptr;
        RegCreateKey(HKEY_CURRENT_USER, "Safe", &big);
        const std::string blob(100000, 'x');
        RegSetValueEx(big, "v", REG_SZ, reinterpret_cast<const BYTE*>(blob.data()), blob.size());
        // The close has to report the failed write. _exit skips the exit handlers and buffered
        // output copied from the test process.
        _exit(RegCloseKey(big) == ERROR_WRITE_FAULT ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // This process may still have "old" in memory, so the check must read the disk.
    DiscardRegistryCache();
    EXPECT_EQ(QueryPath("Safe", "v"), std::string("old", 4));
}

TEST(RegistryTest, RunValueIsTheAutostartEntry)
{
    const std::string program = FreshTestFolder() + "/my apps/tovik";
    ASSERT_TRUE(CreateFolderTree(program.substr(0, program.rfind('/'))));
    // The program must exist: the second case passes its path unquoted, and the space in "my apps"
    // is taken as part of the name only when such a file is found.
    ASSERT_TRUE(WriteFileAtomically(program, ""));
    HKEY run = nullptr;
    ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, kRunKey, &run), ERROR_SUCCESS);

    const std::string quoted = "\"" + program + "\"";
    const struct {
        std::string commandLine;
        std::string exec;
    } cases[] = {{quoted + " 1 /local", quoted + " 1 /local"}, {program, quoted}};
    for (const auto& c : cases) {
        SetValue(run, "TOVIK", REG_SZ, c.commandLine + '\0');
        std::string text;
        ASSERT_TRUE(ReadWholeFile(UserConfigHome() + "/autostart/tovik.desktop", text));
        EXPECT_NE(text.find("\nExec=" + c.exec + "\n"), std::string::npos) << text;
        struct stat info {};
        ASSERT_EQ(stat(AutostartEntryPath().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // Reads give back the command line as written, unquoted in the second case, although the
        // Exec line has quotes.
        EXPECT_EQ(Query(run, "tovik"), c.commandLine + '\0');
    }
    EXPECT_EQ(RegDeleteValue(run, "TOVIK"), ERROR_SUCCESS);
    EXPECT_FALSE(PathExists(AutostartEntryPath()));
    EXPECT_EQ(Query(run, "TOVIK"), "<missing>");
    EXPECT_EQ(RegDeleteValue(run, "TOVIK"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(run);
}

TEST(RegistryTest, HandEditedExecLineIsReadBack)
{
    ASSERT_TRUE(CreateFolderTree(UserConfigHome() + "/autostart"));
    ASSERT_TRUE(WriteFileAtomically(AutostartEntryPath(),
                                    "[Desktop Entry]\nExec=\"/opt/t k/tovik\" 1\n"
                                    "X-Tovik-CommandLine=/other\n"));
    std::string commandLine;
    // When the two lines disagree, Exec wins, so an edit by the user counts.
    ASSERT_TRUE(ReadAutostartEntry(commandLine));
    EXPECT_EQ(commandLine, "\"/opt/t k/tovik\" 1");
}

TEST(DesktopExecLineTest, QuotesAndEscapesAsTheDesktopEntryRulesSay)
{
    // Inside quotes a special character gets a backslash, then each backslash is doubled for the
    // file: '$' becomes \\$ and '\' becomes \\\\. A percent sign is doubled, since a single one
    // starts a field code such as %U.
    const struct {
        std::vector<std::string> arguments;
        std::string exec;
    } cases[] = {
        {{"/usr/bin/tovik", "1"}, "/usr/bin/tovik 1"},
        {{"/home/u/my apps/tovik", "/local"}, "\"/home/u/my apps/tovik\" /local"},
        {{"/a\\b$c`d\"e"}, "\"/a\\\\\\\\b\\\\$c\\\\`d\\\\\"e\""},
        {{"/100%/x"}, "/100%%/x"},
        {{"/opt/软件/tovik", ""}, "/opt/软件/tovik \"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatExecLine(c.arguments), c.exec);
        EXPECT_EQ(ParseExecLine(c.exec), c.arguments) << c.exec;
    }
    EXPECT_EQ(ParseExecLine("tovik %U --x"), (std::vector<std::string>{"tovik", "--x"}));
}

TEST(DesktopExecLineTest, SplitsWindowsCommandLines)
{
    const std::string folder = FreshTestFolder();
    ASSERT_TRUE(CreateFolderTree(folder + "/a b"));
    ASSERT_TRUE(WriteFileAtomically(folder + "/a b/tovik", ""));
    // An unquoted path with spaces stays whole if it names a file: "/a b/tovik" was just created,
    // while "/missing file 1" falls apart at each space.
    const struct {
        std::string line;
        std::vector<std::string> arguments;
    } cases[] = {
        {"\"/x y/tovik\" 1 /local", {"/x y/tovik", "1", "/local"}},
        {folder + "/a b/tovik /local", {folder + "/a b/tovik", "/local"}},
        {"/missing file 1", {"/missing", "file", "1"}},
        {"  tovik  \"two words\"", {"tovik", "two words"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
}

}  // namespace
