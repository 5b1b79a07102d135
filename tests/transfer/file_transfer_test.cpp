#include "platform/stream_io.h"
#include "platform/text_encoding.h"
#include "support/test_folder.h"
#include "transfer/file_receive_job.h"
#include "transfer/file_serving_job.h"
#include "transfer_loopback.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kQuickTimeout = 3;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes, std::int64_t mtime)
{
    std::ofstream(path, std::ios::binary) << bytes;
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::int64_t MTime(const fs::path& path)
{
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mtime;
}

std::string RandomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// Every path below root, relative to it.
std::set<std::string> TreeOf(const fs::path& root)
{
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        paths.insert(fs::relative(entry.path(), root).string());
    return paths;
}

// Makes job serve the bytes of the file at path over socket.
void ServeFileOver(FileServingJob& job, SOCKET socket, const std::string& path)
{
    job.connection = std::make_unique<TcpConnection>();
    job.connection->socket = socket;
    job.request.command = kCommandGetFileData;
    job.served = RealPath(path);
}

struct Outcome {
    int served = kServeFailed;
    int received = kReceiveFailed;
    SkippedLinks skipped;
};

// Serves path (a file's bytes from offset, or a folder stream) and receives it as offered into save.
Outcome Transfer(const std::string& path, DWORD command, std::uint64_t offset,
                 const SharedFileRecord& offered, const std::string& save)
{
    LoopbackPair pair;
    FileServingJob serving;
    serving.connection = std::make_unique<TcpConnection>();
    serving.connection->socket = pair.sender;
    serving.request.command = command;
    serving.path = path;
    serving.served = RealPath(path);
    serving.sent = offset;
    serving.limits.transMax = 4096;
    serving.state = command == kCommandGetDirFiles ? kServeStart : kServeFileData;
    Outcome outcome;
    std::thread server([&] {
        if (command == kCommandGetFileData && !OpenFileForSending(serving)) {
            CloseSocket(pair.sender);
            pair.sender = INVALID_SOCKET;
            return;
        }
        serving.running = true;
        ServeFile(serving, kQuickTimeout, [](bool) {});
        outcome.served = serving.state;
        outcome.skipped = serving.skippedLinks;
    });
    FileReceiveJob receiving;
    receiving.socket = pair.receiver;
    receiving.bufferSize = 1000;
    BeginReceive(receiving, offered, save);
    receiving.running = true;
    ReceiveItem(receiving, kQuickTimeout, [](bool) {});
    outcome.received = receiving.state;
    CloseSocket(pair.receiver);  // the receiver's close tells the sender that all arrived
    pair.receiver = INVALID_SOCKET;
    server.join();
    return outcome;
}

class FileTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string root = FreshTestFolder();
        source = root + "/source";
        save = root + "/save";
        fs::create_directories(source);
        fs::create_directories(save);
    }
    std::string source;
    std::string save;
};

TEST_F(FileTransferTest, FilesArriveWholeWithTheirTimesUnderTheirNames)
{
    const std::string chinese = "报告.txt";  // GBK, as names are inside the program
    struct Case {
        std::string name;
        std::size_t size;
    };
    for (const Case& c : {Case{"empty", 0}, Case{"one", 1}, Case{chinese, 4096}, Case{"odd.bin", 1234567}}) {
        SCOPED_TRACE(c.size);
        const std::string bytes = RandomBytes(c.size, static_cast<unsigned>(c.size));
        const fs::path native = fs::path(source) / GbkToUtf8(c.name);
        WriteBytes(native, bytes, 1600000000);
        const Outcome outcome = Transfer(source + "/" + c.name, kCommandGetFileData, 0,
                                         OfferedItem(c.name, c.size, 1600000000, kItemFile), save);
        EXPECT_EQ(outcome.received, kReceiveDone);
        EXPECT_EQ(outcome.served, kServeDone);
        const fs::path arrived = fs::path(save) / GbkToUtf8(c.name);
        EXPECT_EQ(ReadAll(arrived), bytes);
        EXPECT_EQ(MTime(arrived), 1600000000);
        EXPECT_FALSE(fs::exists(arrived.string() + ".tiq"));
    }
}

TEST_F(FileTransferTest, AFileIsServedFromTheAskedOffsetAndNeverPastItsEnd)
{
    const std::string bytes = RandomBytes(100000, 7);
    WriteBytes(fs::path(source) / "f", bytes, 1600000000);
    LoopbackPair pair;
    FileServingJob job;
    ServeFileOver(job, pair.sender, source + "/f");
    job.sent = 100001;
    EXPECT_FALSE(OpenFileForSending(job));
    job.sent = 70000;
    ASSERT_TRUE(OpenFileForSending(job));
    job.state = kServeFileData;
    while (job.state == kServeFileData)
        ASSERT_TRUE(SendFileStep(job));
    EXPECT_EQ(job.state, kServeDone);
    std::string arrived(30000, '\0');
    std::size_t have = 0;
    while (have < arrived.size())
        have += static_cast<std::size_t>(
            ReceiveBytes(pair.receiver, arrived.data() + have, static_cast<int>(arrived.size() - have)));
    EXPECT_EQ(arrived, bytes.substr(70000));
}

// A receiver that reads less than the minimum rate asks is dropped before the idle limit: it keeps its
// socket ready now and then, so the idle limit alone would let it hold the connection for long.
TEST_F(FileTransferTest, AReceiverBelowTheMinimumRateIsDropped)
{
    WriteBytes(fs::path(source) / "f", RandomBytes(8 << 20, 3), 1600000000);
    LoopbackPair pair;
    FileServingJob job;
    ServeFileOver(job, pair.sender, source + "/f");
    job.minimumRate = {64ull << 20, 200};
    ASSERT_TRUE(OpenFileForSending(job));
    job.state = kServeFileData;
    job.running = true;
    std::atomic<bool> reading{true};
    std::thread reader([&] {
        char byte = 0;
        while (reading) {
            ReceiveBytes(pair.receiver, &byte, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    ServeFile(job, 100, [](bool) {});
    reading = false;
    reader.join();
    EXPECT_TRUE(job.tooSlow);
    EXPECT_EQ(job.state, kServeFailed);
}

// A send that stops in the middle of a file says whether the receiver closed its end (it stopped
// receiving and may take the file again) or went silent until the wait ran out.
TEST_F(FileTransferTest, AnUnfinishedSendSaysWhetherTheReceiverClosedIt)
{
    // More than the loopback's buffers hold, so that the sender is still sending when the end comes.
    std::ofstream(fs::path(source) / "f", std::ios::binary).flush();
    fs::resize_file(fs::path(source) / "f", 64ull << 20);
    for (const bool closes : {true, false}) {
        SCOPED_TRACE(closes ? "the receiver closes" : "the receiver goes silent");
        LoopbackPair pair;
        FileServingJob job;
        ServeFileOver(job, pair.sender, source + "/f");
        ASSERT_TRUE(OpenFileForSending(job));
        job.state = kServeFileData;
        job.running = true;
        std::thread reader([&] {
            char some[4096];
            ReceiveBytes(pair.receiver, some, sizeof some);
            if (closes) {
                CloseSocket(pair.receiver);  // unread bytes wait: the sender's next send is reset
                pair.receiver = INVALID_SOCKET;
            }
        });
        ServeFile(job, 1, [](bool) {});
        reader.join();
        EXPECT_EQ(job.state, kServeFailed);
        EXPECT_EQ(job.receiverClosed, closes);
    }
}

TEST_F(FileTransferTest, AFolderTreeArrivesWithEmptyFoldersNamesAndTimes)
{
    const fs::path top = fs::path(source) / "top";
    const std::string chinese = GbkToUtf8("资料");
    fs::create_directories(top / "empty");
    fs::create_directories(top / chinese / "deep");
    WriteBytes(top / "a.txt", "alpha", 1500000000);
    WriteBytes(top / "zero", "", 1500000001);
    WriteBytes(top / chinese / "deep" / "b.bin", RandomBytes(300000, 3), 1500000002);
    const timespec times[2] = {{1500000000, 0}, {1500000000, 0}};
    utimensat(AT_FDCWD, (top / chinese / "deep").c_str(), times, 0);
    const Outcome outcome =
        Transfer(source + "/top", kCommandGetDirFiles, 0, OfferedItem("top", 0, 0, kItemFolder), save);
    EXPECT_EQ(outcome.received, kReceiveDone);
    EXPECT_EQ(outcome.served, kServeDone);
    EXPECT_EQ(TreeOf(top), TreeOf(fs::path(save) / "top"));
    for (const std::string& file : {std::string("a.txt"), std::string("zero"), chinese + "/deep/b.bin"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadAll(fs::path(save) / "top" / file), ReadAll(top / file));
        EXPECT_EQ(MTime(fs::path(save) / "top" / file), MTime(top / file));
    }
    EXPECT_EQ(MTime(fs::path(save) / "top" / chinese / "deep"), 1500000000);
}

// A colon in a name reaches the receiver as ';' (names cannot carry it there); a file its owner may
// not write arrives read-only, and a hidden file's header says it is hidden.
TEST_F(FileTransferTest, ColonsAndReadOnlyFilesKeepTheirShapeInAFolderStream)
{
    const fs::path top = fs::path(source) / "top";
    fs::create_directories(top);
    WriteBytes(top / "a:b.txt", "colon", 1500000000);
    WriteBytes(top / "locked.txt", "locked", 1500000000);
    fs::permissions(top / "locked.txt", fs::perms::owner_read);
    WriteBytes(top / ".hidden", "h", 1500000000);
    const Outcome outcome =
        Transfer(source + "/top", kCommandGetDirFiles, 0, OfferedItem("top", 0, 0, kItemFolder), save);
    EXPECT_EQ(outcome.received, kReceiveDone);
    EXPECT_EQ(ReadAll(fs::path(save) / "top" / "a;b.txt"), "colon");
    EXPECT_EQ(ReadAll(fs::path(save) / "top" / "locked.txt"), "locked");
    EXPECT_EQ(fs::status(fs::path(save) / "top" / "locked.txt").permissions() & fs::perms::owner_write,
              fs::perms::none);
    EXPECT_EQ(fs::status(fs::path(save) / "top" / ".hidden").permissions() & fs::perms::owner_write,
              fs::perms::owner_write);
    FileFindData hidden;
    ASSERT_TRUE(ReadFileInfo(source + "/top/.hidden", hidden));
    EXPECT_EQ(ItemFlagsOf(hidden.attributes), kItemHidden);
}

// Every file of a tree, read whole.
std::string AllBytesBelow(const fs::path& root)
{
    std::string bytes;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) bytes += ReadAll(entry.path());
    return bytes;
}

// A served folder follows a link only when it leads to a place inside the folder: links out of it,
// dangling links and loops are passed over (no header, no byte) and named for the sender's notice.
TEST_F(FileTransferTest, AServedFolderFollowsOnlyLinksThatStayInsideIt)
{
    const std::string secret = "-----PRIVATE KEY----- " + RandomBytes(2000, 11);
    const fs::path outside = fs::path(source) / "outside";
    fs::create_directories(outside / "keys");
    WriteBytes(outside / "secret.key", secret, 1500000000);
    WriteBytes(outside / "keys" / "id", secret, 1500000000);
    const fs::path top = fs::path(source) / "top";
    fs::create_directories(top / "sub");
    WriteBytes(top / "a.txt", "alpha", 1500000000);
    WriteBytes(top / "sub" / "b.txt", "beta", 1500000000);
    mkfifo((top / "pipe").c_str(), 0600);  // listed, but never waited for
    struct Link {
        const char* name;
        std::string target;
        bool followed;
    };
    const Link links[] = {
        {"key-absolute", (outside / "secret.key").string(), false},
        {"key-relative", "../outside/secret.key", false},
        {"keys-folder", (outside / "keys").string(), false},
        {"sub/key-climbing", "../../outside/keys/id", false},
        {"dangling", "no-such-file", false},
        {"self", ".", false},
        {"sub/up", "..", false},
        {"ring-1", "ring-2", false},
        {"ring-2", "ring-1", false},
        {"b-alias", "sub/b.txt", true},
        {"sub-alias", (top / "sub").string(), true},
    };
    for (const Link& link : links)
        fs::create_symlink(link.target, top / link.name);

    const Outcome outcome =
        Transfer(source + "/top", kCommandGetDirFiles, 0, OfferedItem("top", 0, 0, kItemFolder), save);
    EXPECT_EQ(outcome.served, kServeDone);
    EXPECT_EQ(outcome.received, kReceiveDone);
    const fs::path arrived = fs::path(save) / "top";
    const std::set<std::string> expected{"a.txt", "sub", "sub/b.txt", "b-alias", "sub-alias", "sub-alias/b.txt",
                                         "pipe (Can't open)"};
    EXPECT_EQ(TreeOf(arrived), expected);
    EXPECT_EQ(ReadAll(arrived / "b-alias"), "beta");
    EXPECT_EQ(ReadAll(arrived / "sub-alias" / "b.txt"), "beta");
    EXPECT_EQ(AllBytesBelow(arrived).find("PRIVATE KEY"), std::string::npos);

    std::set<std::string> skippedNames;
    for (const Link& link : links)
        if (!link.followed) skippedNames.insert(link.name);
    EXPECT_EQ(outcome.skipped.count, skippedNames.size() + 2);  // the links of "sub" again, below "sub-alias"
    ASSERT_EQ(outcome.skipped.firstNames.size(), kSkippedNamesShown);
    for (const std::string& name : outcome.skipped.firstNames)
        EXPECT_TRUE(skippedNames.count(name) != 0) << name;
    EXPECT_EQ(SkippedLinksNotice("/home/top", outcome.skipped),
              "文件夹 /home/top 中的 " + std::to_string(outcome.skipped.count) +
                  " 个链接指向文件夹以外或无效，未发送：" + outcome.skipped.firstNames[0] + "、" +
                  outcome.skipped.firstNames[1] + "、" + outcome.skipped.firstNames[2] + " 等");
}

// A folder inside a served folder that is a link (or no folder) when the stream comes to enter it
// refuses the stream: it is never sent as an empty folder that the sender would report as sent.
TEST_F(FileTransferTest, AFolderSwappedForALinkWhileServedRefusesTheStream)
{
    const fs::path top = fs::path(source) / "top";
    fs::create_directories(top / "sub");
    fs::create_directories(fs::path(source) / "outside");
    WriteBytes(top / "a.txt", "alpha", 1500000000);
    WriteBytes(top / "sub" / "b.txt", "beta", 1500000000);
    LoopbackPair pair;
    FileServingJob job;
    job.connection = std::make_unique<TcpConnection>();
    job.connection->socket = pair.sender;
    job.request.command = kCommandGetDirFiles;
    job.path = (top).string();
    job.served = RealPath(job.path);
    job.state = kServeStart;
    while (job.walk.Empty())
        ASSERT_TRUE(SendFolderStep(job));
    fs::rename(top / "sub", top / "sub.moved");
    fs::create_directory_symlink(fs::path(source) / "outside", top / "sub");
    BOOL stepped = TRUE;
    for (int step = 0; step < 100 && stepped && job.state != kServeDone; ++step)
        stepped = SendFolderStep(job);
    EXPECT_FALSE(stepped);
    EXPECT_TRUE(job.itemChanged);
}

// A folder inside a served folder that cannot be opened for want of descriptors fails the stream as
// that, never as a folder moved or swapped.
TEST_F(FileTransferTest, AFolderLeftWithoutADescriptorFailsTheStreamAsThat)
{
    const fs::path top = fs::path(source) / "top";
    fs::create_directories(top / "sub");
    WriteBytes(top / "a.txt", "alpha", 1500000000);
    LoopbackPair pair;
    FileServingJob job;
    job.connection = std::make_unique<TcpConnection>();
    job.connection->socket = pair.sender;
    job.request.command = kCommandGetDirFiles;
    job.path = top.string();
    job.served = RealPath(job.path);
    job.state = kServeStart;
    while (job.walk.Empty())
        ASSERT_TRUE(SendFolderStep(job));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 1024);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    for (int fd; (fd = dup(pair.sender)) >= 0;) taken.push_back(fd);
    BOOL stepped = TRUE;
    for (int step = 0; step < 100 && stepped && job.state != kServeDone; ++step)
        stepped = SendFolderStep(job);
    for (const int fd : taken) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(stepped);
    EXPECT_TRUE(job.noDescriptors);
    EXPECT_FALSE(job.itemChanged);
}

}  // namespace

namespace {

// A sender that never pauses for a whole second still gets the receiver's progress shown.
TEST_F(FileTransferTest, AReceiveReportsProgressWhileBytesKeepComing)
{
    constexpr int kChunks = 15;  // one every 100 ms: 1.5 s without a quiet second
    LoopbackPair pair;
    std::thread sender([&pair] {
        for (int i = 0; i < kChunks; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            SendBytes(pair.sender, "0123456789", 10);
        }
    });
    FileReceiveJob receiving;
    receiving.socket = pair.receiver;
    BeginReceive(receiving, OfferedItem("slow.txt", kChunks * 10, 1600000000, kItemFile), save);
    receiving.running = true;
    int progressReports = 0;
    ReceiveItem(receiving, kQuickTimeout, [&progressReports](bool finished) { progressReports += finished ? 0 : 1; });
    sender.join();
    EXPECT_EQ(receiving.state, kReceiveDone);
    EXPECT_GE(progressReports, 1);
}

}  // namespace
