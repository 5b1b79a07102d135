#include "platform/stream_io.h"
#include "support/test_folder.h"
#include "transfer/file_receive_job.h"
#include "transfer/folder_stream_header.h"
#include "transfer/received_name.h"
#include "platform/text_encoding.h"
#include "transfer_loopback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Header(const std::string& name, std::uint64_t size, DWORD attributes)
{
    return FormatFolderEntryHeader({name, size, attributes, 1500000000, 1500000000});
}

std::string Return()
{
    return FormatFolderEntryHeader({"", 0, kItemReturn, 0, 0});
}

// Sends the pieces with a pause between them, then closes; receives the offered item into save.
int Receive(const std::vector<std::string>& pieces, const SharedFileRecord& offered, const std::string& save)
{
    LoopbackPair pair;
    std::thread sender([&] {
        for (const std::string& piece : pieces) {
            SendBytes(pair.sender, piece.data(), static_cast<int>(piece.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        CloseSocket(pair.sender);
        pair.sender = INVALID_SOCKET;
    });
    FileReceiveJob job;
    job.socket = pair.receiver;
    BeginReceive(job, offered, save);
    job.running = true;
    ReceiveItem(job, 3, [](bool) {});
    sender.join();
    return job.state;
}

SharedFileRecord Offered(const std::string& name, std::uint64_t size, DWORD attributes)
{
    return OfferedItem(name, size, 0, attributes);
}

class HostileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = FreshTestFolder();
        save = root + "/save";
        fs::create_directories(save);
        fs::create_directories(root + "/outside");
        std::ofstream(root + "/outside/victim") << "keep";
    }
    // Nothing but the save folder changed.
    void ExpectOutsideUntouched()
    {
        std::vector<std::string> top;
        for (const auto& entry : fs::directory_iterator(root))
            top.push_back(entry.path().filename().string());
        std::sort(top.begin(), top.end());
        EXPECT_EQ(top, (std::vector<std::string>{"outside", "save"}));
        EXPECT_EQ(std::distance(fs::directory_iterator(root + "/outside"), fs::directory_iterator{}), 1);
        std::ifstream in(root + "/outside/victim");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    }
    std::string root;
    std::string save;
};

TEST(ReceivedNames, EveryNameBecomesOnePlainComponent)
{
    struct Case {
        std::string offered;
        std::string kept;
    };
    const Case cases[] = {
        {"a.txt", "a.txt"},
        {"...", "..."},
        {"x..y", "x..y"},
        {" (Can't open)", " (Can't open)"},
        {"\xb1\xa8\xb8\xe6.txt", "\xb1\xa8\xb8\xe6.txt"},  // a GBK name
        {"\x81\x30\x81\x30", "\x81\x30\x81\x30"},          // a four-byte GB18030 character
        {"", "_"},
        {".", "_"},
        {"..", "__"},
        {"../x", ".._x"},
        {"a/b", "a_b"},
        {"..\\x", ".._x"},
        {"/etc/passwd", "_etc_passwd"},
        {"a\nb", "a_b"},
        {"\x7f", "_"},
        // A lead byte hides no separator, and a '\\' second byte counts as a separator too.
        {"\xb1/..", "__.."},
        {"\x95\x5c.txt", "_.txt"},
        {"end\xb1", "end_"},
        {"\xff\x80x", "__x"},
    };
    for (const Case& c : cases) {
        const CheckedName checked = CheckReceivedName(c.offered);
        EXPECT_EQ(checked.name, c.kept) << EscapedNameText(c.offered);
        EXPECT_EQ(checked.changed, c.kept != c.offered) << EscapedNameText(c.offered);
    }
    EXPECT_EQ(EscapedNameText("a\xb1/\n"), "a\\xB1/\\x0A");
}

TEST(ReceivedNames, LongNamesAreShortenedOnACharacterKeepingTheExtension)
{
    std::string chinese;
    for (int i = 0; i < 200; ++i)
        chinese += "\xb1\xa8";  // 400 GBK bytes, 600 in UTF-8
    const CheckedName checked = CheckReceivedName(chinese + ".txt");
    EXPECT_TRUE(checked.changed);
    EXPECT_LE(GbkToUtf8(checked.name).size(), kMaxReceivedNameBytes);
    EXPECT_EQ(checked.name.substr(checked.name.size() - 4), ".txt");
    EXPECT_EQ((checked.name.size() - 4) % 2, 0u);
    EXPECT_FALSE(CheckReceivedName(checked.name).changed);
}

TEST_F(HostileStreamTest, HostileFolderStreamsAreRefusedInsideTheSaveFolder)
{
    const std::string top = Header("top", 0, kItemFolder);
    struct Case {
        const char* what;
        std::string offeredName;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"folder named ..", "top", {top, Header("..", 0, kItemFolder), Return(), Return()}},
        {"file climbing out", "top", {top, Header("../../outside/victim", 4, kItemFile), "evil", Return()}},
        {"backslash climbing out", "top", {top, Header("..\\..\\outside\\victim", 4, kItemFile), "evil"}},
        {"absolute path", "top", {top, Header("/tmp/evil", 4, kItemFile), "evil", Return()}},
        {"offered name climbing out", "../outside", {top, Return()}},
        {"a file before any folder", "top", {Header("victim", 4, kItemFile), "evil"}},
        {"header length too long", "top", {"0400:top:0:2:" + std::string(1010, 'x')}},
        {"header length zero", "top", {"0000:top:0:2:"}},
        {"header length not a number", "top", {"zzzz:top:0:2:"}},
        {"header without fields", "top", {"0009:top:"}},
        {"stream truncated in a header", "top", {top, Header("f", 4, kItemFile).substr(0, 6)}},
        {"sender stops midway", "top", {top, Header("f", 100, kItemFile), std::string(50, 'x')}},
        {"stream without its last return", "top", {top, Header("g", 1, kItemFile), "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(save);
        fs::create_directories(save);
        EXPECT_EQ(Receive(c.pieces, Offered(c.offeredName, 0, kItemFolder), save), kReceiveFailed);
        ExpectOutsideUntouched();
        // No file that broke off lies under its own name.
        EXPECT_FALSE(fs::exists(save + "/top/f"));
    }
}

TEST_F(HostileStreamTest, APartialFileInTheWayOrALinkIsNeverFollowed)
{
    fs::create_symlink(root + "/outside/victim", save + "/f.tiq");
    EXPECT_EQ(Receive({"data"}, Offered("f", 4, kItemFile), save), kReceiveDone);
    ExpectOutsideUntouched();
    std::ifstream in(save + "/f");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "data");

    // A folder of the offered name that exists already (here a link) is not entered.
    fs::create_directory_symlink(root + "/outside", save + "/top");
    EXPECT_EQ(Receive({Header("top", 0, kItemFolder), Header("x", 1, kItemFile), "x", Return()},
                      Offered("top", 0, kItemFolder), save),
              kReceiveFailed);
    ExpectOutsideUntouched();
}

TEST_F(HostileStreamTest, ASingleFileThatBreaksOffLeavesNothing)
{
    EXPECT_EQ(Receive({"12345"}, Offered("f", 10, kItemFile), save), kReceiveFailed);
    EXPECT_TRUE(fs::is_empty(save));
    EXPECT_EQ(Receive({"x"}, Offered("../victim", 1, kItemFile), save), kReceiveFailed);
    ExpectOutsideUntouched();
}

TEST_F(HostileStreamTest, HeadersSplitOverManyReadsAreReassembled)
{
    std::string stream = Header("top", 0, kItemFolder) + Header("what?.txt", 3, kItemFile) + "abc" +
                         Header(" (Can't open)", 0, kItemFile) + Return();
    std::vector<std::string> pieces;
    bool small = true;
    for (std::size_t at = 0; at < stream.size(); small = !small) {
        const std::size_t length = small ? 3 : 200;
        pieces.push_back(stream.substr(at, length));
        at += length;
    }
    EXPECT_EQ(Receive(pieces, Offered("top", 0, kItemFolder), save), kReceiveDone);
    std::ifstream in(save + "/top/what_.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abc");
    EXPECT_TRUE(fs::exists(save + "/top/ (Can't open)"));
}

}  // namespace
