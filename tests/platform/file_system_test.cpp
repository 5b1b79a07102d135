/*
 * Runs the file functions on a real folder that is made anew for each test, then looks at the
 * outcome through std::filesystem, stat or plain streams. Paths go in as GBK and reach the disk as
 * UTF-8, so several tests compare the raw names. Others make an atomic write fail half-way, check
 * modes and links, and follow files into the trash. Limits and masks that belong to the whole
 * process are put back before the results are asserted.
 */
#include "platform/file_system.h"

#include "platform/last_error.h"
#include "platform/temp_folder.h"
#include "platform/text_encoding.h"
#include "platform/trash.h"
#include "platform/user_folders.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = FreshTestFolder(); }

    // An unreadable file is recorded as a failure but does not stop the test; the caller goes on
    // with whatever was read.
    std::string ReadText(const std::string& path)
    {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(path, bytes));
        return bytes;
    }

    std::string folder_;
};

// Keeps the bytes as they are and changes just their type, giving a UTF-8 name to compare with the
// disk, whereas the plain literals here are GBK.
std::string Utf8(const char8_t* text)
{
    return reinterpret_cast<const char*>(text);
}

TEST_F(FileSystemTest, GbkNamesAreUtf8OnDiskAndListBackAsGbk)
{
    // "乗" is 81 5C in GBK: its trail byte is a backslash.
    ASSERT_TRUE(CreateFolder(folder_ + "/表乗"));
    ASSERT_TRUE(WriteFileAtomically(folder_ + "/表乗/文件.txt", "abc"));
    // Asks the disk directly: a listing through the same conversion could hide a name stored in
    // the wrong encoding.
    EXPECT_TRUE(fs::is_regular_file(folder_ + Utf8(u8"/表乗/文件.txt")));

    std::vector<FileFindData> entries;
    ASSERT_TRUE(ListFolder(folder_, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "表乗");
    EXPECT_TRUE(entries[0].attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(entries[0].size, 0u);

    // The vector still holds the earlier entry, so a size of 1 shows that listing replaces the
    // contents and does not append to them.
    ASSERT_TRUE(ListFolder(folder_ + "/表乗", entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "文件.txt");
    EXPECT_EQ(entries[0].attributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(entries[0].size, 3u);
    EXPECT_EQ(ReadText(folder_ + "/表乗/文件.txt"), "abc");
}

TEST_F(FileSystemTest, InfoTimesAndLinks)
{
    const std::string file = folder_ + "/a.bin";
    // The length is given because the text has a zero byte inside, where a plain literal would
    // end.
    ASSERT_TRUE(WriteFileAtomically(file, std::string("x\0y", 3)));
    ASSERT_TRUE(SetLastWriteTime(file, 1'000'000'000));
    FileFindData info;
    ASSERT_TRUE(ReadFileInfo(file, info));
    EXPECT_EQ(info.name, "a.bin");
    EXPECT_EQ(info.size, 3u);
    EXPECT_EQ(info.lastWriteTime, 1'000'000'000);
    EXPECT_GT(info.creationTime, 1'000'000'000);  // birth or change time: now, not the set write time
    EXPECT_GT(info.lastAccessTime, 0);

    fs::create_symlink("a.bin", folder_ + "/link");
    fs::create_symlink("gone", folder_ + "/dangling");
    ASSERT_TRUE(ReadFileInfo(folder_ + "/link", info));
    EXPECT_EQ(info.attributes, FILE_ATTRIBUTE_REPARSE_POINT);
    // The attributes describe the link itself but the size is the target's: a.bin has 3 bytes,
    // while the link text has 5.
    EXPECT_EQ(info.size, 3u);
    // A link counts as existing even if its target does not.
    EXPECT_TRUE(PathExists(folder_ + "/dangling"));
    EXPECT_FALSE(IsDirectory(folder_ + "/dangling"));

    EXPECT_FALSE(ReadFileInfo(folder_ + "/missing", info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENOENT));
    std::string bytes;
    EXPECT_FALSE(ReadWholeFile(folder_, bytes));  // a folder is no file
}

TEST_F(FileSystemTest, AtomicWriteLeavesOldOrNew)
{
    const std::string file = folder_ + "/settings.xml";
    ASSERT_TRUE(WriteFileAtomically(file, "old"));
    chmod(file.c_str(), 0600);

    // Writing stops part-way (the file-size limit is hit): the old contents stay, no temporary is left.
    const std::string big(100000, 'n');
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 1000;
    // Passing the limit raises SIGXFSZ, which would end the process; while it is ignored, the
    // write fails with an error instead.
    auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    // The result is kept and checked after the limit is restored, since a failed check has output
    // of its own to write.
    const bool written = WriteFileAtomically(file, big);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadText(file), "old");
    std::vector<FileFindData> entries;
    ASSERT_TRUE(ListFolder(folder_, entries));
    EXPECT_EQ(entries.size(), 1u);

    ASSERT_TRUE(WriteFileAtomically(file, big));
    EXPECT_EQ(ReadText(file), big);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);  // the replacement keeps the file's permissions

    EXPECT_FALSE(WriteFileAtomically(folder_, "x"));  // never replaces a folder
    // The folders on the way are not created.
    EXPECT_FALSE(WriteFileAtomically(folder_ + "/no/such/file", "x"));
}

TEST_F(FileSystemTest, StaleTempFilesOfAtomicWritesAreRemoved)
{
    struct Entry {
        const char* name;
        enum { kFile, kFolder, kLink } kind;
        bool removed;
    };
    // A name to be removed is .tovik- with sixteen hexadecimal digits and .tmp, nothing more. The
    // last two entries have such names but are a folder and a link, and stay: just regular files
    // are removed.
    const Entry entries[] = {
        {".tovik-0123456789abcdef.tmp", Entry::kFile, true},
        {".tovik-0123456789abcdeg.tmp", Entry::kFile, false},  // not a name of ours
        {".tovik-01234567.tmp", Entry::kFile, false},
        {".tovik-0123456789abcdef.tmp.bak", Entry::kFile, false},
        {"settings.xml", Entry::kFile, false},
        {".tovik-1111111111111111.tmp", Entry::kFolder, false},
        {".tovik-2222222222222222.tmp", Entry::kLink, false},
    };
    for (const Entry& entry : entries) {
        const std::string path = folder_ + "/" + entry.name;
        if (entry.kind == Entry::kLink) fs::create_symlink("settings.xml", path);
        const bool made = entry.kind == Entry::kFolder ? CreateFolder(path)
                          : entry.kind == Entry::kFile ? WriteFileAtomically(path, "x")
                                                       : PathExists(path);
        ASSERT_TRUE(made) << entry.name;
    }
    RemoveStaleTempFiles(folder_);
    for (const Entry& entry : entries)
        EXPECT_EQ(PathExists(folder_ + "/" + entry.name), !entry.removed) << entry.name;
}

TEST_F(FileSystemTest, PrivateWriteGivesOnlyTheUserAccess)
{
    const mode_t savedMask = umask(0);  // the most open umask: the mode must not depend on it
    const std::string file = folder_ + "/user.secret";
    const bool created = WritePrivateFileAtomically(file, "secret");
    // Opens the file to others first, so the second write has to tighten the mode.
    // WriteFileAtomically would have kept the 0644.
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    const bool replaced = WritePrivateFileAtomically(file, "new secret");
    // Comes before the assertions, since a failed ASSERT leaves the test at once and the open mask
    // would stay for the tests after it.
    umask(savedMask);
    ASSERT_TRUE(created);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(ReadText(file), "new secret");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(WritePrivateFileAtomically(folder_, "x"));
}

TEST_F(FileSystemTest, FolderTreesAreMadeAndRemoved)
{
    EXPECT_FALSE(CreateFolder(folder_ + "/a/b"));  // one level only
    ASSERT_TRUE(CreateFolderTree(folder_ + "/a/b/c"));
    // A tree that is already there counts as success.
    EXPECT_TRUE(CreateFolderTree(folder_ + "/a/b/c"));
    ASSERT_TRUE(WriteFileAtomically(folder_ + "/a/b/c/f", "1"));
    fs::create_symlink(folder_ + "/keep", folder_ + "/a/link");
    ASSERT_TRUE(WriteFileAtomically(folder_ + "/keep", "1"));

    ASSERT_TRUE(RemovePath(folder_ + "/a"));
    EXPECT_FALSE(PathExists(folder_ + "/a"));
    EXPECT_TRUE(PathExists(folder_ + "/keep"));  // a link is removed, never what it points to
    EXPECT_FALSE(RemovePath(folder_ + "/a"));
}

TEST(TempFolder, PrivateAndStable)
{
    const std::string folder = PrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder, PrivateTempFolder());
    // Searching backwards from position 0 can match at the start alone, so this tests for a
    // prefix. XDG_RUNTIME_DIR must be set for the test run, as a std::string cannot be made from
    // null.
    EXPECT_EQ(folder.rfind(std::string(std::getenv("XDG_RUNTIME_DIR")) + "/tovik-", 0), 0u);
    struct stat info {};
    ASSERT_EQ(stat(GbkToUtf8(folder).c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(FileSystemTest, TrashKeepsWhereEachItemCameFrom)
{
    const std::string trash = GbkToUtf8(UserDataHome()) + "/Trash";
    // Leftovers from earlier runs would change the number that a repeated name gets and the count
    // at the end.
    fs::remove_all(trash);
    const std::string file = folder_ + "/表 1.txt";
    ASSERT_TRUE(WriteFileAtomically(file, "first"));
    ASSERT_TRUE(MoveToTrash(file));
    EXPECT_FALSE(PathExists(file));
    ASSERT_TRUE(WriteFileAtomically(file, "second"));
    ASSERT_TRUE(MoveToTrash(file));

    const std::string name = Utf8(u8"表 1.txt");
    // Both items had the same name, so the second one got .2 after its full name, and its info
    // file follows suit.
    std::ifstream first(trash + "/files/" + name), second(trash + "/files/" + name + ".2");
    std::stringstream a, b;
    a << first.rdbuf();
    b << second.rdbuf();
    EXPECT_EQ(a.str(), "first");
    EXPECT_EQ(b.str(), "second");

    std::ifstream infoFile(trash + "/info/" + name + ".trashinfo");
    std::stringstream info;
    info << infoFile.rdbuf();
    // The path is stored as percent-encoded UTF-8: the first character is E8 A1 A8 and the space
    // is 20, while slashes stay. The date changes from run to run, so the comparison stops before
    // it.
    EXPECT_EQ(info.str().rfind("[Trash Info]\nPath=" + folder_ + "/%E8%A1%A8%201.txt\nDeletionDate=", 0), 0u);
    EXPECT_TRUE(fs::exists(trash + "/info/" + name + ".2.trashinfo"));

    EXPECT_FALSE(MoveToTrash(folder_ + "/missing"));
    EXPECT_EQ(fs::directory_entry(trash + "/info").exists(), true);
    EXPECT_EQ(std::distance(fs::directory_iterator(trash + "/info"), {}), 2);  // a failure leaves no info
}

}  // namespace
