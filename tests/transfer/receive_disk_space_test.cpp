#include "stream_receive.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <string>
#include <thread>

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

// The bytes of the files below folder, partial ones too.
std::uint64_t BytesBelow(const std::string& folder)
{
    std::uint64_t bytes = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        if (entry->is_regular_file(error)) bytes += entry->file_size(error);
    return bytes;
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

// Receives at the same time on one disk: a trickling receive claims only a step past what arrived, so
// the size it announced takes no room from a second one; it stops at the reserve once the disk is full
// for real, and leaves no partial file.
TEST_F(ReceiveDiskSpaceTest, AClaimGrowsWithWhatArrivesNotWithWhatWasAnnounced)
{
    FreeSpaceClaims ledger;
    const std::string folder = save;
    // 800,000 bytes free at the start, of which the reserve keeps 50,000.
    const auto onOneDisk = [&ledger, folder](FileReceiveJob& job) {
        job.freeSpace = &ledger;
        job.claimStep = 4096;
        job.readSpace = [folder](FileSystemSpace& space) {
            space = {800000 - std::min<std::uint64_t>(BytesBelow(folder), 800000), kDiskBytes};
            return true;
        };
    };
    const std::string first(400000, 'a');
    LoopbackPair pair;
    FileReceiveJob job;
    job.socket = pair.receiver;
    job.bufferSize = 4096;
    BeginReceive(job, OfferedItem("first", first.size(), 0, kItemFile), save);
    onOneDisk(job);
    job.running = true;
    std::thread receiving([&job] { ReceiveItem(job, 10, [](bool) {}); });
    SendBytes(pair.sender, first.data(), 1000);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(save + "/first.tiq") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    const std::string second(400000, 'b');
    EXPECT_EQ(ReceivePieces({second}, OfferedItem("second", second.size(), 0, kItemFile), save, onOneDisk).state,
              kReceiveDone);
    EXPECT_EQ(fs::file_size(save + "/second"), second.size());

    SendBytes(pair.sender, first.data() + 1000, static_cast<int>(first.size() - 1000));
    receiving.join();
    EXPECT_EQ(job.state, kReceiveFailed);
    EXPECT_EQ(job.fault, ReceiveFault::kDiskFull);
    EXPECT_FALSE(fs::exists(save + "/first.tiq"));
    const std::string third(300000, 'c');
    EXPECT_EQ(ReceivePieces({third}, OfferedItem("third", third.size(), 0, kItemFile), save, onOneDisk).state,
              kReceiveDone);
}

// Claims on one file system add up, in whole blocks, and give way as their bytes are written (and show
// in the free space) or their receive ends; another file system keeps its own.
TEST(FreeSpaceClaims, ClaimsOnOneFileSystemAddUpUntilWrittenOrReleased)
{
    FreeSpaceClaims ledger;
    // 1,000,000 bytes in blocks of 4096, of which the reserve keeps 50,000.
    FileSystemSpace disk{900000, 1000000, 0, 0, 1, 4096};
    FileSystemSpace other = disk;
    other.device = 2;
    const auto reading = [](const FileSystemSpace& space) {
        return [&space](FileSystemSpace& read) {
            read = space;
            return true;
        };
    };
    std::uint64_t first = 0, second = 0, elsewhere = 0;
    EXPECT_TRUE(ledger.Take(first, reading(disk), {500000, 1}));  // 503,808 in blocks
    EXPECT_NE(first, 0u);
    // 346,192 are left beside it: 84 whole blocks.
    EXPECT_TRUE(ledger.Fits(reading(disk), {344064, 0}));
    EXPECT_FALSE(ledger.Fits(reading(disk), {344065, 0}));
    EXPECT_FALSE(ledger.Take(second, reading(disk), {400000, 1}));
    EXPECT_EQ(second, 0u);
    EXPECT_TRUE(ledger.Take(elsewhere, reading(other), {400000, 1}));
    // Written bytes leave the claim as they leave the free space: nothing changes for the others.
    ledger.Spend(first, {300000, 1});
    disk.availableBytes -= 300000;
    EXPECT_FALSE(ledger.Take(second, reading(disk), {400000, 1}));
    EXPECT_TRUE(ledger.Fits(reading(disk), {344064, 0}));
    EXPECT_FALSE(ledger.Fits(reading(disk), {344065, 0}));
    ledger.Release(first);
    EXPECT_EQ(first, 0u);
    EXPECT_TRUE(ledger.Take(second, reading(disk), {400000, 1}));
}

// Strangers' and listed hosts' claims stop where the part kept for marked hosts begins (a quarter of a
// small file system, above the reserve); a marked host's claim may go down to the reserve itself, and
// the others' claims ahead count against it.
TEST(FreeSpaceClaims, OnlyMarkedHostsTakeThePartKeptForThem)
{
    FreeSpaceClaims ledger;
    // 1,000,000 bytes in blocks of 1000: the reserve keeps 50,000, marked hosts 250,000 above it.
    const FileSystemSpace disk{900000, 1000000, 0, 0, 1, 1000};
    const auto read = [&disk](FileSystemSpace& space) {
        space = disk;
        return true;
    };
    EXPECT_EQ(FreeSpaceKeptForMarked(disk.totalBytes), 250000u);
    for (const SourceClass lower : {SourceClass::kStranger, SourceClass::kListed}) {
        EXPECT_TRUE(ledger.Fits(read, {600000, 0}, lower));
        EXPECT_FALSE(ledger.Fits(read, {601000, 0}, lower));
    }
    std::uint64_t stranger = 0, buddy = 0;
    EXPECT_TRUE(ledger.Take(stranger, read, {600000, 1}, SourceClass::kStranger));
    EXPECT_FALSE(ledger.Fits(read, {1000, 0}, SourceClass::kListed));
    EXPECT_TRUE(ledger.Take(buddy, read, {250000, 1}, SourceClass::kMarked));
    EXPECT_FALSE(ledger.Fits(read, {1000, 0}, SourceClass::kMarked));
    // A large file system keeps 1 GB for marked hosts, not a quarter of it.
    EXPECT_EQ(FreeSpaceKeptForMarked(1ull << 40), 1ull << 30);
}

}  // namespace

