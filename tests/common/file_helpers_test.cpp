/*
 * Exercises the file helpers on real files in a folder made fresh for each test: existence and
 * lookup, folder sizes, whole files in memory blocks, and deletion. Several helpers have results
 * that are easy to misread, such as a FALSE from a call that did create the folder, or a size of 0
 * for a count that was broken off. The tests pin these down together with the state left on disk.
 */
#include "common/file_helpers.h"

#include "platform/clock.h"
#include "platform/text_encoding.h"
#include "platform/user_folders.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

class FileHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = FreshTestFolder(); }

    void Write(const std::string& name, std::size_t size)
    {
        // An ASSERT in a helper leaves only the helper, so after a failed write the test itself
        // goes on.
        ASSERT_TRUE(WriteFileAtomically(folder_ + "/" + name, std::string(size, 'x')));
    }

    std::string folder_;
};

TEST_F(FileHelpersTest, EnsureFolderExistsReportsTheStateBefore)
{
    const std::string path = folder_ + "/新";
    EXPECT_FALSE(EnsureFolderExists(path, FALSE));
    EXPECT_FALSE(IsFolder(path));
    // FALSE here means that the folder was not there before. The call has created it all the same,
    // as the next line shows.
    EXPECT_FALSE(EnsureFolderExists(path, TRUE));
    EXPECT_TRUE(IsFolder(path));
    EXPECT_TRUE(EnsureFolderExists(path, TRUE));

    EXPECT_FALSE(EnsureFolderExists(folder_ + "/a/b", TRUE));  // only the last level is made
    EXPECT_FALSE(FileExists(folder_ + "/a"));

    Write("file", 1);
    EXPECT_TRUE(EnsureFolderExists(folder_ + "/file", TRUE));  // any existing object counts
    EXPECT_FALSE(IsFolder(folder_ + "/file"));
}

TEST_F(FileHelpersTest, ExistenceAndInfoFollowSearchRules)
{
    Write("a.txt", 10);
    ASSERT_TRUE(SetLastWriteTime(folder_ + "/a.txt", 1'200'000'000));
    EXPECT_TRUE(FileExists(folder_ + "/a.txt"));
    EXPECT_TRUE(FileExists(folder_));
    // A path may end in a wildcard, and it then exists if at least one entry matches.
    EXPECT_TRUE(FileExists(folder_ + "/*.txt"));
    EXPECT_FALSE(FileExists(folder_ + "/*.doc"));
    EXPECT_FALSE(FileExists(folder_ + "/b.txt"));

    FileFindData info;
    ASSERT_TRUE(GetFileInfo(folder_ + "/?.txt", &info));
    EXPECT_EQ(info.name, "a.txt");
    EXPECT_EQ(info.size, 10u);
    EXPECT_EQ(info.lastWriteTime, 1'200'000'000);
    ASSERT_TRUE(GetFileInfo(folder_, &info));
    EXPECT_TRUE(info.attributes & FILE_ATTRIBUTE_DIRECTORY);

    // A failed lookup clears the record, so nothing from the folder found just before is left in
    // it.
    EXPECT_FALSE(GetFileInfo(folder_ + "/b.txt", &info));
    EXPECT_EQ(info.attributes, 0u);
    EXPECT_TRUE(info.name.empty());
}

// The two numbers are the start time and the time allowed, measured against the clock fixed at
// 1000. Started at 500 with 500 allowed, the count is over at once and gives 0 instead of a
// partial sum. An allowance of 0 sets no limit.
TEST_F(FileHelpersTest, FolderSizeIsWholeOrZero)
{
    Write("a.txt", 10);
    Write(".hidden", 5);
    ASSERT_TRUE(CreateFolder(folder_ + "/sub"));
    Write("sub/b.txt", 20);
    Write("sub/c.dat", 40);
    fs::create_directory_symlink(folder_, folder_ + "/sub/loop");  // must not be walked round and round

    const ClockOverride clock(1000, 0);
    EXPECT_EQ(GetFolderSize(folder_, FALSE, "", 1000, 0), 10u);
    // 10 + 20 + 40; the 5 bytes of the hidden file are left out.
    EXPECT_EQ(GetFolderSize(folder_, TRUE, "", 1000, 0), 70u);
    EXPECT_EQ(GetFolderSize(folder_, TRUE, "*.*", 1000, 500), 70u);
    EXPECT_EQ(GetFolderSize(folder_ + "/sub", TRUE, "*.txt", 1000, 0), 20u);
    EXPECT_EQ(GetFolderSize(folder_, TRUE, "*.txt", 1000, 0), 10u);  // "sub" does not match the mask

    EXPECT_EQ(GetFolderSize(folder_, TRUE, "", 500, 500), 0u);  // the limit has run out
    EXPECT_EQ(GetFolderSize(folder_, TRUE, "", 1000, 500, TRUE), 0u);
    EXPECT_EQ(GetFolderSize(folder_ + "/a.txt", TRUE, "", 1000, 0), 0u);

    // A linked file counts only when it lies inside: the size of a file outside is not given away.
    Write("sub/outside.bin", 1000);
    // This file lies beside the test folder, not in it, so the test has to remove it itself at the
    // end.
    const std::string outside = folder_ + "-outside.bin";
    fs::rename(folder_ + "/sub/outside.bin", outside);
    fs::create_symlink(outside, folder_ + "/sub/out.bin");
    fs::create_symlink(folder_ + "/a.txt", folder_ + "/sub/in.txt");
    // The earlier 70 plus 10 for in.txt, which leads to a.txt inside the folder. The 1000 bytes
    // behind out.bin stay out.
    EXPECT_EQ(GetFolderSize(folder_, TRUE, "", 1000, 0), 80u);
    fs::remove(outside);
}

TEST_F(FileHelpersTest, WholeFilesThroughMemoryBlocks)
{
    // The length is given because the data begins with a NUL, which would otherwise end the string
    // at once.
    const std::string bytes("\0\x01\xFF data", 8);
    HGLOBAL block = GlobalAllocZeroed(bytes.size());
    std::copy(bytes.begin(), bytes.end(), GlobalLock(block));
    GlobalLock(block);
    const std::string path = folder_ + "/图.bin";
    ASSERT_TRUE(SaveGlobalToFile(block, path));
    EXPECT_EQ(FreeGlobalHandle(block), nullptr);  // two locks outstanding: freed all the same

    block = LoadFileToGlobal(path);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(GlobalLock(block)), GlobalSize(block)), bytes);
    EXPECT_EQ(FreeGlobalHandle(block), nullptr);

    Write("empty", 0);
    block = LoadFileToGlobal(folder_ + "/empty");
    // An empty file still gives a block, of size 0, so that null can stand for a file that could
    // not be loaded.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 0u);
    FreeGlobalHandle(block);

    EXPECT_EQ(LoadFileToGlobal(folder_ + "/missing"), nullptr);
    EXPECT_FALSE(SaveGlobalToFile(nullptr, path));
    // The block is kept in the variable because a failed save does not free it; that remains the
    // caller's task.
    EXPECT_FALSE(SaveGlobalToFile(block = GlobalAllocZeroed(1), folder_ + "/no/such"));
    EXPECT_EQ(FreeGlobalHandle(block), nullptr);
    EXPECT_EQ(FreeGlobalHandle(nullptr), nullptr);
}

TEST_F(FileHelpersTest, ShellDeleteToTrashOrForGood)
{
    Write("a.txt", 3);
    EXPECT_EQ(ShellDeleteFile(folder_ + "/a.txt", FALSE), 0);
    EXPECT_FALSE(FileExists(folder_ + "/a.txt"));
    // The helpers work with UTF-8 paths while UserDataHome gives GBK. The trash follows the
    // desktop layout: the object goes to files, and a .trashinfo record of the same name to info.
    const std::string trash = GbkToUtf8(UserDataHome()) + "/Trash";
    EXPECT_TRUE(fs::exists(trash + "/files/a.txt"));
    EXPECT_TRUE(fs::exists(trash + "/info/a.txt.trashinfo"));

    ASSERT_TRUE(CreateFolderTree(folder_ + "/tree/sub"));
    Write("tree/sub/f", 1);
    EXPECT_EQ(ShellDeleteFile(folder_ + "/tree", TRUE), 0);
    EXPECT_FALSE(FileExists(folder_ + "/tree"));

    EXPECT_NE(ShellDeleteFile(folder_ + "/missing", TRUE), 0);
    EXPECT_NE(ShellDeleteFile(folder_ + "/missing", FALSE), 0);
    EXPECT_NE(ShellDeleteFile("", TRUE), 0);

    // A path too long for the field is refused whole: deleting a cut path would hit another object.
    const std::string deep = folder_ + "/" + std::string(200, 'd');
    ASSERT_TRUE(CreateFolderTree(deep));
    Write(std::string(200, 'd') + "/" + std::string(100, 'f'), 1);
    // The two names alone come to 301 characters with their slash, though each is short enough for
    // the file system to create. The refusal has to come before anything is deleted.
    EXPECT_EQ(ShellDeleteFile(deep + "/" + std::string(100, 'f'), TRUE), ENAMETOOLONG);
    EXPECT_TRUE(FileExists(deep + "/" + std::string(100, 'f')));
}

}  // namespace
