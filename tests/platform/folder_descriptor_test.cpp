/*
 * Checks a folder handle that works by descriptor against a real tree on disk. Each test starts
 * with the handle open on "inside", next to an "outside" folder whose file must not change. The
 * tests act through the handle and then look at the outcome by path, with std::filesystem or stat,
 * so the result is not judged by the class under test alone. Where errno matters it is read
 * straight after the failing call, because a later call may overwrite it.
 */
#include "platform/folder_descriptor.h"
#include "platform/text_encoding.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a comparison with "keep" or "new" also
// fails when the file is gone.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class FolderDescriptorTest : public ::testing::Test {
protected:
    // The handle is opened last, since "inside" has to exist by then; the ASSERT keeps a test body
    // from running on a closed handle.
    void SetUp() override
    {
        root = FreshTestFolder();
        fs::create_directories(root + "/inside");
        fs::create_directories(root + "/outside");
        std::ofstream(root + "/outside/victim") << "keep";
        folder = FolderDescriptor::OpenPath(root + "/inside");
        ASSERT_TRUE(folder.IsOpen());
    }
    std::string root;
    FolderDescriptor folder;
};

// A link is never entered, written through or followed by a removal, and no call replaces an entry
// but the one rename that says so.
TEST_F(FolderDescriptorTest, LinksAreNeverFollowedAndEntriesNeverReplacedUnasked)
{
    fs::create_directory_symlink(root + "/outside", root + "/inside/dir");
    fs::create_symlink(root + "/outside/victim", root + "/inside/file");
    fs::create_symlink(root + "/outside/none", root + "/inside/dangling");

    EXPECT_FALSE(folder.Enter("dir").IsOpen());
    EXPECT_EQ(folder.CreateFile("file"), -1);
    EXPECT_EQ(errno, EEXIST);
    // Opening for creation through a dangling link could make the link's target, so the refusal
    // alone is not enough: "none" must still be missing outside.
    EXPECT_EQ(folder.CreateFile("dangling"), -1);
    EXPECT_FALSE(fs::exists(root + "/outside/none"));
    EXPECT_FALSE(folder.MakeFolder("file"));
    EXPECT_EQ(errno, EEXIST);

    const int fd = folder.CreateFile("new");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "new", 3), 3);
    close(fd);
    // The refused rename must leave both names as they were: "file" is still a link, and "new" is
    // still there for the replacing rename that follows.
    EXPECT_FALSE(folder.RenameWithoutReplacing("new", "file"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(fs::is_symlink(root + "/inside/file"));
    EXPECT_TRUE(folder.RenameReplacing("new", "file"));
    EXPECT_FALSE(fs::is_symlink(root + "/inside/file"));
    EXPECT_EQ(ReadAll(root + "/inside/file"), "new");

    // "dir" is a link to a folder, and removing it as a file takes away the link itself; the
    // victim behind it stays.
    EXPECT_TRUE(folder.RemoveFile("dir"));
    EXPECT_EQ(ReadAll(root + "/outside/victim"), "keep");
    std::map<std::string, FolderEntryKind> kinds;
    folder.VisitEntries([&kinds](const std::string& name, FolderEntryKind kind) {
        kinds[name] = kind;
        return true;
    });
    EXPECT_EQ(kinds, (std::map<std::string, FolderEntryKind>{{"dangling", FolderEntryKind::kLink},
                                                             {"file", FolderEntryKind::kFile}}));
}

// Every call takes one component: a name that would reach another folder is refused before the system
// sees it.
TEST_F(FolderDescriptorTest, NamesThatAreNoSingleComponentAreRefused)
{
    // The empty name and the two dot names hold no slash, so a check for slashes alone would let
    // them through.
    for (const std::string name : {"", ".", "..", "../outside", "a/b", "/tmp/x"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(folder.MakeFolder(name));
        EXPECT_EQ(errno, EINVAL);
        EXPECT_FALSE(folder.Enter(name).IsOpen());
        EXPECT_EQ(folder.CreateFile(name), -1);
        EXPECT_FALSE(folder.RemoveFile(name));
        EXPECT_FALSE(folder.RenameWithoutReplacing(name, "x"));
    }
    EXPECT_TRUE(fs::is_empty(root + "/inside"));
    EXPECT_EQ(ReadAll(root + "/outside/victim"), "keep");
}

TEST_F(FolderDescriptorTest, FoldersAreMadeEnteredAndMarkedByDescriptor)
{
    const std::string chinese = "资料";  // GBK inside the program, UTF-8 on disk
    ASSERT_TRUE(folder.MakeFolder(chinese));
    const FolderDescriptor inner = folder.Enter(chinese);
    ASSERT_TRUE(inner.IsOpen());
    EXPECT_TRUE(inner.SetLastWriteTime(1500000000));
    EXPECT_TRUE(inner.MakeReadOnly());
    struct stat info {};
    // The path on disk needs the UTF-8 name, so the GBK one is converted before stat sees it.
    ASSERT_EQ(stat((root + "/inside/" + GbkToUtf8(chinese)).c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 1500000000);
    EXPECT_EQ(info.st_mode & S_IWUSR, 0u);
    FileSystemSpace space;
    ASSERT_TRUE(inner.ReadSpace(space));
    EXPECT_GT(space.totalBytes, 0u);
    EXPECT_LE(space.availableBytes, space.totalBytes);
    // Gives the owner the write bit back, so that entries can again be made and removed in the
    // folder.
    chmod((root + "/inside/" + GbkToUtf8(chinese)).c_str(), 0755);
}

}  // namespace
