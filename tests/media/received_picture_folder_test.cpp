// The folder of received pictures: what is past its age, its count or its bytes goes (oldest first),
// a write that never finished is cleared, links are neither followed nor written through, and what a
// stranger sends never removes what a marked host left.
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
constexpr DWORD kSender = 0x070012C6;  // 198.18.0.7

// One sender may fill the folder: only its totals bind.
ReceivedPictureLimits Totals(std::size_t files, std::size_t bytes, int days)
{
    return {{.files = {files, files, files, 0}, .bytes = {bytes, bytes, bytes, 0}}, days};
}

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
        {"past the age", Totals(10, 1 << 20, 30), {"b.gif", "c.gif", "d.gif", "link"}},
        {"past the count", Totals(2, 1 << 20, 30), {"c.gif", "d.gif", "link"}},
        {"past the bytes", Totals(10, 250, 30), {"c.gif", "d.gif", "link"}},
        {"a longer age", Totals(10, 1 << 20, 60), {"a.gif", "b.gif", "c.gif", "d.gif", "link"}},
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
    ReceivedPictureFolder pictures(Totals(2, 1 << 20, 30));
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
        EXPECT_EQ(pictures.Store(step.name, step.bytes, kSender, SourceClass::kListed), step.stored);
    }
    EXPECT_EQ(Read(outside), "keep");
    EXPECT_FALSE(fs::exists(work + "/tovik/00000002.gif"));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"00000001.gif", "00000005.gif", "00000006.gif"}));
    EXPECT_EQ(Read(folder + "/00000006.gif"), "GIF6");
    ASSERT_EQ(stat((folder + "/00000006.gif").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(pictures.FileCount(), 2u);
}

TEST(ReceivedPictureFolder, StrangersNeverRemoveWhatAMarkedHostLeftAndGoFirstForIt)
{
    const std::string work = FreshTestFolder();
    const std::string folder = work + "/tovik/RecvFace";
    fs::create_directories(folder);
    // Two pictures from an earlier run, whose senders are unknown: they are the first to go.
    WriteAged(folder + "/old1.gif", "OLD1", 2);
    WriteAged(folder + "/old2.gif", "OLD2", 1);
    ReceivedPictureLimits limits;
    limits.bounds.files = {.perAddress = 4, .strangers = 4, .inAll = 8, .forMarked = 2, .oldestGivesWay = true};
    ReceivedPictureFolder pictures(limits);
    ASSERT_TRUE(pictures.Open(work));
    const DWORD buddy = 0x0A0012C6, colleague = 0x0B0012C6;
    ASSERT_TRUE(pictures.Store("buddy1.gif", "B1", buddy, SourceClass::kMarked));
    ASSERT_TRUE(pictures.Store("colleague1.gif", "C1", colleague, SourceClass::kListed));
    // 200 strangers, one picture each from an address of its own, then the colleague again.
    int stored = 0;
    for (DWORD i = 0; i < 200; ++i)
        stored += pictures.Store("s" + std::to_string(i) + ".gif", "S", 0x640012C6 + (i << 24), SourceClass::kStranger);
    EXPECT_TRUE(pictures.Store("colleague2.gif", "C2", colleague, SourceClass::kListed));
    const std::vector<std::string> names = Names(folder);
    EXPECT_TRUE(fs::exists(folder + "/buddy1.gif"));
    EXPECT_TRUE(fs::exists(folder + "/colleague1.gif"));
    EXPECT_FALSE(fs::exists(folder + "/old1.gif"));  // the oldest of an earlier run went first
    EXPECT_LE(names.size(), 8u);
    EXPECT_EQ(pictures.FileCount(), names.size());
    EXPECT_GE(stored, 4);  // the strangers' part takes newcomers, the held longest making way
    const SourceDrops dropped = pictures.TakeDrops();
    EXPECT_GE(dropped.items, 1);  // what made way is counted, with its senders
    EXPECT_GE(dropped.Senders(), 1);
    // A marked host's newcomer in a full folder takes a stranger's place, never the colleague's.
    ASSERT_TRUE(pictures.Store("buddy2.gif", "B2", buddy, SourceClass::kMarked));
    ASSERT_TRUE(pictures.Store("buddy3.gif", "B3", buddy, SourceClass::kMarked));
    EXPECT_TRUE(fs::exists(folder + "/colleague1.gif"));
    EXPECT_TRUE(fs::exists(folder + "/colleague2.gif"));
    EXPECT_LE(Names(folder).size(), 8u);
}

}  // namespace
