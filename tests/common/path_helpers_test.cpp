/*
 * Checks the path helpers on GBK text, in which a character's second byte can equal a backslash.
 * Splitting, joining and slash conversion run through tables of input and expected text, with both
 * slash kinds counting as separators. The full-path helpers depend on the process's current
 * folder, so their fixture moves to HOME first and goes back afterwards. Buffers handed to the
 * helpers hold MAX_PATH bytes, and longer text has to be cut to fit.
 */
#include "common/path_helpers.h"

#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// "乗" is 81 5C in GBK: its trail byte is a backslash and must never split the path.
static_assert(sizeof("乗") == 3 && "乗"[1] == '\\');

// The name is stored beside the pointer because a pointer cannot show in a failure message which
// helper was called.
struct SplitCase {
    std::string (*function)(const std::string&);
    const char* functionName;
    std::string path;
    std::string expected;
};

TEST(PathHelpers, SplittingTable)
{
    // A folder result loses the separator before the name, but a root keeps it: "/x" gives "/" and
    // not an empty text. A path ending in a separator has no name, so "C:\a\" comes back whole. A
    // dot counts as the start of an extension in the last part alone, so "/a.b/c" has none.
    const SplitCase cases[] = {
        {GetPathDrive, "GetPathDrive", "C:\\x", "C:"},
        {GetPathDrive, "GetPathDrive", "/x", ""},
        {GetPathDrive, "GetPathDrive", "C", ""},
        {GetPathFolder, "GetPathFolder", "C:/a/b.txt", "C:/a"},
        {GetPathFolder, "GetPathFolder", "C:\\a\\", "C:\\a\\"},
        {GetPathFolder, "GetPathFolder", "b.txt", ""},
        {GetPathFolder, "GetPathFolder", "C:\\a/b\\c.txt", "C:/a/b"},
        {GetPathFolder, "GetPathFolder", "/home/a/b", "/home/a"},
        {GetPathFolder, "GetPathFolder", "/x", "/"},
        {GetPathFolder, "GetPathFolder", "乗", ""},
        {GetPathFolder, "GetPathFolder", "d\\乗", "d"},
        {GetPathFolder, "GetPathFolder", "/乗/乗.txt", "/乗"},
        {GetPathFileName, "GetPathFileName", "C:", ""},
        {GetPathFileName, "GetPathFileName", "C:\\a\\b.txt", "b.txt"},
        {GetPathFileName, "GetPathFileName", "/a/b/", ""},
        {GetPathFileName, "GetPathFileName", "b.txt", "b.txt"},
        {GetPathFileName, "GetPathFileName", "a\\乗", "乗"},
        {GetPathFileName, "GetPathFileName", "/a/乗表", "乗表"},
        {GetPathExtension, "GetPathExtension", "archive.tar.gz", "gz"},
        {GetPathExtension, "GetPathExtension", "name.", ""},
        {GetPathExtension, "GetPathExtension", "/a.b/c", ""},
        {GetPathExtension, "GetPathExtension", "d\\乗.乗", "乗"},
        {GetPathTitle, "GetPathTitle", "name.", "name"},
        {GetPathTitle, "GetPathTitle", "C:\\x\\archive.tar.gz", "archive.tar"},
        {GetPathTitle, "GetPathTitle", "/a/乗", "乗"},
        {ToForwardSlashes, "ToForwardSlashes", "a\\乗\\b", "a/乗/b"},
        {ToBackslashes, "ToBackslashes", "a/乗/b", "a\\乗\\b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.function(c.path), c.expected) << c.functionName << "(" << GbkToUtf8(c.path) << ")";
    }
    EXPECT_TRUE(HasForwardSlash("C:\\a/b"));
    EXPECT_FALSE(HasForwardSlash("C:\\乗"));
}

TEST(PathHelpers, JoinAndTrailingSeparator)
{
    // A slash is added where the folder does not end in a separator: "C:\a" gains one, while "/乗\"
    // keeps its own. The last byte of "乗" is no separator, so a slash follows it.
    struct {
        const char* folder;
        const char* name;
        const char* expected;
    } const cases[] = {
        {"", "x", "x"},      {"C:\\", "x", "C:\\x"}, {"C:\\a", "x", "C:\\a/x"}, {"/", "x", "/x"},
        {"/a", "x", "/a/x"}, {"/a/", "x", "/a/x"},   {"乗", "x", "乗/x"},       {"/乗\\", "x", "/乗\\x"},
    };
    char out[MAX_PATH];
    for (const auto& c : cases) {
        EXPECT_EQ(JoinPath(out, c.folder, c.name), static_cast<int>(strlen(c.expected)));
        EXPECT_STREQ(out, c.expected) << GbkToUtf8(c.folder);
    }

    // Cut to the field without leaving half a character: 257 + '/' + two bytes would need 261 bytes.
    EXPECT_EQ(JoinPath(out, std::string(257, 'a').c_str(), "乗"), 258);

    // Trailing blanks go first, so "/a \t" becomes "/a/"; an existing separator of either kind
    // stays.
    for (auto [path, expected] : {std::pair{"/a \t", "/a/"}, {"乗", "乗/"}, {"/a/", "/a/"}, {"a\\", "a\\"}}) {
        std::string text = path;
        AddTrailingBackslash(text);
        EXPECT_EQ(text, expected);
    }
}

// The full-path helpers resolve against the current folder: each test runs in a known one.
class FullPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This text is allocated with malloc and belongs to the fixture until TearDown frees it.
        previous_ = get_current_dir_name();
        home_ = std::getenv("HOME");
        ASSERT_EQ(chdir(home_.c_str()), 0);
    }
    // Runs even when the ASSERT in SetUp failed. The text is freed after chdir has used it.
    void TearDown() override
    {
        chdir(previous_);
        free(previous_);
    }

    char* previous_ = nullptr;
    std::string home_;
};

TEST_F(FullPathTest, ResolvesWithoutTouchingTheDisk)
{
    std::string full;
    // The test creates neither "sub" nor "x", so the dots are resolved in the text alone.
    ASSERT_TRUE(GetFullPathName("sub/../x/./乗", full));
    EXPECT_EQ(full, home_ + "/x/乗");
    ASSERT_TRUE(GetFullPathName("/a\\b/", full));
    EXPECT_EQ(full, "/a/b/");
    ASSERT_TRUE(GetFullPathName("/..", full));
    EXPECT_EQ(full, "/");
    EXPECT_FALSE(GetFullPathName("", full));

    char out[MAX_PATH];
    EXPECT_TRUE(GetParentFolderPath("/x", out));
    EXPECT_STREQ(out, "/");
    EXPECT_TRUE(GetParentFolderPath("/a/x", out));
    EXPECT_STREQ(out, "/a");
    EXPECT_TRUE(GetParentFolderPath("x", out));
    EXPECT_EQ(out, home_);
    // 1101 bytes exceed the buffer: the call fails, yet leaves a terminated text of 259 bytes.
    const std::string tooLong = "/" + std::string(1100, 'a');
    EXPECT_FALSE(GetParentFolderPath(tooLong.c_str(), out));
    EXPECT_EQ(strlen(out), 259u);  // the input, cut to the field

    EXPECT_TRUE(GetFullPathFilePart("x/y.txt", out));
    EXPECT_STREQ(out, "y.txt");
    EXPECT_FALSE(GetFullPathFilePart("/a/b/", out));
    EXPECT_FALSE(GetFullPathFilePart(tooLong.c_str(), out));

    EXPECT_TRUE(IsPathFileName("/a/乗", "乗"));
    EXPECT_FALSE(IsPathFileName("/a/X", "x"));

    // Paths without a last part to show get a text in brackets instead.
    for (auto [path, expected] : {std::pair{"/a/b", "b"},
                                  {"C:/", "(C-drive)"},
                                  {"\\\\", "(root)"},
                                  {"/", "(unknown)"},
                                  {"", "(unknown)"}}) {
        EXPECT_EQ(GetPathDisplayName(path, out), static_cast<int>(strlen(expected)));
        EXPECT_STREQ(out, expected) << path;
    }
}

}  // namespace
