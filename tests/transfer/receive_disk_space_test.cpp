#include "stream_receive.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A file system of 1 MB whose free space shrinks as the receive writes: the reserve keeps 50 000 bytes.
constexpr std::uint64_t kDiskBytes = 1000000;

std::function<void(FileReceiveJob&)> DiskWithFree(std::uint64_t freeAtStart)
{
    return [freeAtStart](FileReceiveJob& job) {
        job.readSpace = [&job, freeAtStart](FileSystemSpace& space) {
            const std::uint64_t used = job.itemBytes + job.written;
            space = {used < freeAtStart ? freeAtStart - used : 0, kDiskBytes};
            return true;
        };
    };
}

class ReceiveDiskSpaceTest : public ::testing::Test {
protected:
    void SetUp() override { save = FreshTestFolder(); }
    std::string save;
};

TEST_F(ReceiveDiskSpaceTest, AnOfferTooLargeForTheReserveIsRefusedBeforeAnyByte)
{
    const std::string bytes(500000, 'x');
    const ReceiveOutcome outcome = ReceivePieces({bytes}, OfferedItem("big", bytes.size(), 0, kItemFile), save,
                                                 DiskWithFree(bytes.size() + 40000));
    EXPECT_EQ(outcome.state, kReceiveFailed);
    EXPECT_EQ(outcome.fault, ReceiveFault::kDiskFull);
    EXPECT_TRUE(fs::is_empty(save));
}

// Files of a folder are measured one by one: those that fit arrive, the one that does not ends it.
TEST_F(ReceiveDiskSpaceTest, AFolderThatFillsTheDiskKeepsTheFilesThatFitAndNoPartialFile)
{
    const std::string part(250000, 'p');
    std::vector<std::string> stream = {Header("top", 0, kItemFolder)};
    for (const char* name : {"a", "b", "c"})
        stream.insert(stream.end(), {Header(name, part.size(), kItemFile), part});
    stream.push_back(Return());
    const ReceiveOutcome outcome =
        ReceivePieces(stream, OfferedItem("top", 0, 0, kItemFolder), save, DiskWithFree(600000));
    EXPECT_EQ(outcome.state, kReceiveFailed);
    EXPECT_EQ(outcome.fault, ReceiveFault::kDiskFull);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(save + "/top"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
}

// Space that goes while a large file arrives (another program writing) is seen within a few MB, and
// the partial file goes.
TEST_F(ReceiveDiskSpaceTest, SpaceLostDuringAFileEndsItAndRemovesThePartialFile)
{
    const std::string bytes(6 << 20, 'x');
    const ReceiveOutcome outcome =
        ReceivePieces({bytes}, OfferedItem("big", bytes.size(), 0, kItemFile), save, [](FileReceiveJob& job) {
            job.bufferSize = 1 << 20;
            job.readSpace = [&job](FileSystemSpace& space) {
                space = {job.written == 0 ? 1ull << 40 : 0, 1ull << 41};
                return true;
            };
        });
    EXPECT_EQ(outcome.state, kReceiveFailed);
    EXPECT_EQ(outcome.fault, ReceiveFault::kDiskFull);
    EXPECT_TRUE(fs::is_empty(save));
}

// Entries are a room of their own: a stream of empty folders on a file system with few free entries
// stops at the reserve of entries (5 % of 10,000 here) and leaves no folder.
TEST_F(ReceiveDiskSpaceTest, EmptyFoldersStopAtTheReserveOfEntries)
{
    std::vector<std::string> stream = {Header("top", 0, kItemFolder)};
    for (int i = 0; i < 400; ++i)
        stream.insert(stream.end(), {Header("d" + std::to_string(i), 0, kItemFolder), Return()});
    stream.push_back(Return());
    int checks = 0;
    const ReceiveOutcome outcome =
        ReceivePieces({std::accumulate(stream.begin(), stream.end(), std::string())},
                      OfferedItem("top", 0, 0, kItemFolder), save, [&checks](FileReceiveJob& job) {
                          job.readSpace = [&job, &checks](FileSystemSpace& space) {
                              ++checks;
                              space = {1ull << 40, 1ull << 41, 600 - std::min<std::uint64_t>(job.itemFolders, 600),
                                       10000};
                              return true;
                          };
                      });
    EXPECT_EQ(outcome.state, kReceiveFailed);
    EXPECT_EQ(outcome.fault, ReceiveFault::kDiskFull);
    EXPECT_GE(checks, 100);
    EXPECT_TRUE(fs::is_empty(save));
}

}  // namespace
