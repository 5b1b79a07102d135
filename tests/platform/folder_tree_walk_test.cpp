#include "platform/folder_tree_walk.h"

#include "platform/folder_descriptor.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// What was judged inside while listing is judged again when it is opened: an entry swapped for a link
// out of the tree in between opens nothing.
TEST(FolderTreeWalkTest, AnEntrySwappedForALinkOutAfterListingOpensNothing)
{
    const fs::path root = FreshTestFolder();
    fs::create_directories(root / "outside");
    std::ofstream(root / "outside" / "secret") << "secret";
    struct Case {
        const char* what;
        void (*make)(const fs::path& top);  // the entry "x" as it is listed
    };
    const Case cases[] = {
        {"a plain file", [](const fs::path& top) { std::ofstream(top / "x") << "plain"; }},
        {"a link inside", [](const fs::path& top) {
             std::ofstream(top / "inside") << "inside";
             fs::create_symlink("inside", top / "x");
         }},
        {"a plain folder", [](const fs::path& top) { fs::create_directories(top / "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path top = root / "top";
        fs::remove_all(top);
        fs::create_directories(top);
        c.make(top);
        FolderTreeWalk walk;
        std::vector<std::string> skipped;
        ASSERT_TRUE(walk.EnterTop(OpenResolvedForReading(top.string()), top.string(), skipped));
        EXPECT_TRUE(skipped.empty());
        const auto& entries = walk.Innermost().entries;
        const auto listed = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.name == "x"; });
        ASSERT_NE(listed, entries.end());
        FileFindData entry = *listed;

        fs::remove_all(top / "x");
        const bool folder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        fs::create_symlink(folder ? root / "outside" : root / "outside" / "secret", top / "x");
        if (folder) {
            EXPECT_FALSE(walk.Enter(entry, skipped));
            EXPECT_TRUE(walk.Innermost().entries.empty());
        } else {
            const int fd = walk.OpenFile(entry);
            EXPECT_EQ(fd, -1);
            if (fd >= 0) close(fd);
        }
    }
}

// The top is entered by the path it resolved to when it was offered: a link swapped in on that path
// since (for the top itself, or a folder above it) leads nowhere, and a file there opens nothing either.
TEST(FolderTreeWalkTest, ATopSwappedForALinkAfterTheOfferOpensNothing)
{
    const fs::path root = FreshTestFolder();
    // Outside, a tree like the offered one: following a link there would find a top with its file.
    fs::create_directories(root / "outside" / "top");
    std::ofstream(root / "outside" / "top" / "secret") << "secret";
    const std::string resolved = fs::canonical(root).string();
    struct Case {
        const char* what;
        const char* swapped;  // what becomes a link into "outside"
        const char* top;      // the offered folder, below root
    };
    const Case cases[] = {{"the top", "top", "top"}, {"a folder above the top", "above", "above/top"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / c.swapped);
        fs::create_directories(root / c.top);
        std::ofstream(root / c.top / "secret") << "inside";
        FolderTreeWalk walk;
        std::vector<std::string> skipped;
        const std::string top = resolved + "/" + c.top;
        ASSERT_TRUE(walk.EnterTop(OpenResolvedForReading(top), top, skipped));
        EXPECT_EQ(walk.Innermost().entries.size(), 1u);

        fs::rename(root / c.swapped, root / (std::string(c.swapped) + ".moved"));
        fs::create_symlink(std::string(c.swapped) == "top" ? root / "outside" / "top" : root / "outside",
                           root / c.swapped);
        EXPECT_FALSE(walk.EnterTop(OpenResolvedForReading(top), top, skipped));
        EXPECT_TRUE(walk.Innermost().entries.empty());
        EXPECT_EQ(OpenResolvedForReading(top + "/secret"), -1);
        fs::remove(root / c.swapped);
        fs::remove_all(root / (std::string(c.swapped) + ".moved"));
    }
}

}  // namespace
