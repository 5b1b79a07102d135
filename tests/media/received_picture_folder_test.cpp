// The folder of received pictures: what is past its age, its count or its bytes goes (oldest first),
// a write that never finished is cleared, and links are neither followed nor written through.
#include "media/received_picture_folder.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kDay = 24 * 60 * 60;

void WriteAged(const std::string& path, const std::string& bytes, std::int64_t daysOld)
{
    std::ofstream(path, std::ios::binary) << bytes;
    const auto when = fs::file_time_type::clock::now() - std::chrono::seconds(daysOld * kDay + 60);
    fs::last_write_time(path, when);
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Read(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(ReceivedPictureFolder, OpeningRemovesWhatIsPastTheAgeCountOrBytesOldestFirst)
{
    struct Case {
        const char* what;
        ReceivedPictureLimits limits;
        std::vector<std::string> kept;
    };
    // a: 40 days old, b: 20, c: 10, d: 1 (each 100 bytes); e.part: an unfinished write.
    const Case cases[] = {
        {"past the age", {10, 1 << 20, 30}, {"b.gif", "c.gif", "d.gif", "link"}},
        {"past the count", {2, 1 << 20, 30}, {"c.gif", "d.gif", "link"}},
        {"past the bytes", {10, 250, 30}, {"c.gif", "d.gif", "link"}},
        {"a longer age", {10, 1 << 20, 60}, {"a.gif", "b.gif", "c.gif", "d.gif", "link"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string work = FreshTestFolder();
        const std::string folder = work + "/tovik/RecvFace";
        fs::create_directories(folder);
        const std::string outside = work + "/outside.gif";
        WriteAged(outside, "keep", 90);
        fs::create_symlink(outside, folder + "/link");  // not a picture: never counted nor removed
        WriteAged(folder + "/a.gif", std::string(100, 'a'), 40);
        WriteAged(folder + "/b.gif", std::string(100, 'b'), 20);
        WriteAged(folder + "/c.gif", std::string(100, 'c'), 10);
        WriteAged(folder + "/d.gif", std::string(100, 'd'), 1);
        WriteAged(folder + "/e.gif.part", "half", 0);
        ReceivedPictureFolder pictures(c.limits);
        ASSERT_TRUE(pictures.Open(work));
        EXPECT_EQ(Names(folder), c.kept);
        EXPECT_EQ(pictures.FileCount(), c.kept.size() - 1);
        EXPECT_EQ(pictures.ByteCount(), 100 * (c.kept.size() - 1));
        EXPECT_EQ(Read(outside), "keep");
    }
}

TEST(ReceivedPictureFolder, NewFilesAreOwnerOnlyNeverWrittenThroughALinkAndPushOutTheOldest)
{
    const std::string work = FreshTestFolder();
    ReceivedPictureFolder pictures({2, 1 << 20, 30});
    ASSERT_TRUE(pictures.Open(work));  // makes tovik/RecvFace, owner-only
    const std::string folder = work + "/tovik/RecvFace";
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const std::string outside = work + "/victim";
    std::ofstream(outside) << "keep";
    fs::create_symlink(outside, folder + "/00000001.gif");
    struct Step {
        const char* what;
        const char* name;
        const char* bytes;
        bool stored;
    };
    const Step steps[] = {
        {"a link in the way", "00000001.gif", "GIF1", false},
        {"a name of more than one component", "../00000002.gif", "GIF2", false},
        {"an unfinished write's name", "00000003.gif.part", "GIF3", false},
        {"a first picture", "00000004.gif", "GIF4", true},
        {"the same name again keeps the first", "00000004.gif", "XXXX", true},
        {"a second picture", "00000005.gif", "GIF5", true},
        {"a third pushes out the first", "00000006.gif", "GIF6", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(pictures.Store(step.name, step.bytes), step.stored);
    }
    EXPECT_EQ(Read(outside), "keep");
    EXPECT_FALSE(fs::exists(work + "/tovik/00000002.gif"));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"00000001.gif", "00000005.gif", "00000006.gif"}));
    EXPECT_EQ(Read(folder + "/00000006.gif"), "GIF6");
    ASSERT_EQ(stat((folder + "/00000006.gif").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(pictures.FileCount(), 2u);
}

}  // namespace
