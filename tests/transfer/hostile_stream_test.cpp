#include "platform/text_encoding.h"
#include "stream_receive.h"
#include "support/test_folder.h"
#include "transfer/received_name.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every entry below folder (links not followed), relative to it: a file's bytes, "/" for a folder,
// "->" and the target for a link.
using Tree = std::map<std::string, std::string>;

Tree TreeOf(const fs::path& folder)
{
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink()) {
            tree[relative] = "->" + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            tree[relative] = "/";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            tree[relative] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return tree;
}

using Renamed = std::vector<std::pair<std::string, std::string>>;

Renamed RenamedOf(const ReceiveOutcome& outcome)
{
    Renamed renamed;
    for (const RenamedItem& item : outcome.renamed)
        renamed.emplace_back(item.offered, item.used);
    return renamed;
}

SharedFileRecord Offered(const std::string& name, std::uint64_t size, DWORD attributes)
{
    return OfferedItem(name, size, 0, attributes);
}

long OpenDescriptors()
{
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

bool BecomesTrue(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

class HostileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = FreshTestFolder();
        save = root + "/save";
        fs::create_directories(root + "/outside");
        std::ofstream(root + "/outside/victim") << "keep";
        outsideBefore = TreeOf(root);
    }
    void FreshSave()
    {
        fs::remove_all(save);
        fs::create_directories(save);
    }
    // Nothing beside the save folder was created, changed or removed, the permissions included.
    void ExpectOutsideUntouched()
    {
        Tree now = TreeOf(root);
        std::erase_if(now, [](const auto& entry) { return entry.first.starts_with("save"); });
        EXPECT_EQ(now, outsideBefore);
        struct stat info {};
        stat((root + "/outside").c_str(), &info);
        EXPECT_NE(info.st_mode & S_IWUSR, 0u);
    }
    std::string root;
    std::string save;
    Tree outsideBefore;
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
        {"\x81\x30\x8b\x38", "\x81\x30\x8b\x38"},          // a four-byte GB18030 character (U+0100)
        {"\x81\x30\x81\x30", "_"},                         // U+0080, a control character in four bytes
        {"", "_"},
        {".", "_"},
        {"..", "__"},
        {"../x", ".._x"},
        {"a/b", "a_b"},
        {"..\\x", ".._x"},
        {"/etc/passwd", "_etc_passwd"},
        {"a\nb", "a_b"},
        {"\x7f", "_"},
        // A lead byte hides no separator; a second byte 0x5C is part of its character, no separator.
        {"\xb1/..", "__.."},
        {"\x95\x5c.txt", "\x95\x5c.txt"},
        {"\x87\x5c\\\x87\x5c", "\x87\x5c_\x87\x5c"},  // 嘰\嘰
        {"end\xb1", "end_"},
        {"\xff\x80x", "__x"},
        // Characters that hide what a name is: U+202E turns "evil<U+202E>txt.exe" into "evilexe.txt" on
        // screen, U+200B shows nothing (their GB18030 forms; a UTF-8 peer's names are read into these).
        {"evil\x81\x36\xa7\x31txt.exe", "evil_txt.exe"},
        {"a\x81\x36\xa4\x37"
         "b",
         "a_b"},
    };
    for (const Case& c : cases) {
        const CheckedName checked = CheckReceivedName(c.offered);
        EXPECT_EQ(checked.name, c.kept) << EscapedNameText(c.offered);
        EXPECT_EQ(checked.changed, c.kept != c.offered) << EscapedNameText(c.offered);
    }
    EXPECT_EQ(EscapedNameText("a\xb1/\n"), "a\\xB1/\\x0A");
    EXPECT_EQ(EscapedNameText("evil\x81\x36\xa7\x31txt.exe"), "evil\\u202Etxt.exe");
}

TEST(ReceivedNames, AStreamNameIsReadInThePeersEncodingThenInTheOther)
{
    const std::string gbk = "\xb1\xa8\xb8\xe6";           // 报告
    const std::string utf8 = "\xe6\x8a\xa5\xe5\x91\x8a";  // 报告, also well-formed GBK bytes
    const std::string neither = "x\xff\xfe";
    struct Case {
        std::string name;
        bool peerWritesUtf8;
        std::string read;
    };
    const Case cases[] = {
        {"plain.txt", true, "plain.txt"},
        {utf8, true, gbk},
        {gbk, true, gbk},                     // not UTF-8: a GBK name among UTF-8 ones
        {utf8, false, utf8},                  // a GBK peer's bytes stand
        {"\xe2\x82\xac", false, "\xa2\xe3"},  // € is no GBK text: read as UTF-8
        {neither, true, neither},             // kept as it came, for CheckReceivedName to make safe
        {neither, false, neither},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeReceivedName(c.name, c.peerWritesUtf8), c.read) << EscapedNameText(c.name);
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

// Each hostile entry sits in a stream between good files: the stream goes on, the hostile name is used
// in its safe form inside the folder being filled, and the window learns what was renamed.
TEST_F(HostileStreamTest, HostileNamesInAFolderStreamLandInsideItAndTheGoodFilesArrive)
{
    const std::string longName = std::string(300, 'n') + ".txt";
    const std::string shortened = std::string(kMaxReceivedNameBytes - 4, 'n') + ".txt";
    const DWORD file = kItemFile;
    const DWORD folder = kItemFolder;
    struct Case {
        const char* what;
        std::vector<std::string> inside;  // between the top folder's header and its good file
        Tree tree;                        // besides top/, top/first.txt and top/good.txt
        Renamed renamed;
    };
    const Case cases[] = {
        {"folder ..", {Header("..", 0, folder), Header("in", 1, file), "i", Return()},
         {{"top/__", "/"}, {"top/__/in", "i"}}, {{"..", "__"}}},
        {"folder .", {Header(".", 0, folder), Return()}, {{"top/_", "/"}}, {{".", "_"}}},
        {"file ..", {Header("..", 1, file), "x"}, {{"top/__", "x"}}, {{"..", "__"}}},
        {"file .", {Header(".", 1, file), "x"}, {{"top/_", "x"}}, {{".", "_"}}},
        {"climbing with /", {Header("../../outside/victim", 4, file), "evil"},
         {{"top/.._.._outside_victim", "evil"}}, {{"../../outside/victim", ".._.._outside_victim"}}},
        {"climbing with \\", {Header("..\\..\\outside\\victim", 4, file), "evil"},
         {{"top/.._.._outside_victim", "evil"}}, {{"..\\..\\outside\\victim", ".._.._outside_victim"}}},
        {"a GBK lead byte before /", {Header("\xb1/../../outside/victim", 4, file), "evil"},
         {{"top/__.._.._outside_victim", "evil"}}, {{"\\xB1/../../outside/victim", "__.._.._outside_victim"}}},
        {"a folder hiding .. behind a lead byte",
         {Header("\xb1/..", 0, folder), Header("in", 1, file), "i", Return()},
         {{"top/__..", "/"}, {"top/__../in", "i"}}, {{"\\xB1/..", "__.."}}},
        {"absolute file", {Header("/tmp/evil", 4, file), "evil"}, {{"top/_tmp_evil", "evil"}},
         {{"/tmp/evil", "_tmp_evil"}}},
        {"absolute folder", {Header("/etc", 0, folder), Return()}, {{"top/_etc", "/"}}, {{"/etc", "_etc"}}},
        {"control characters", {Header("a\nb\x01", 1, file), "x"}, {{"top/a_b_", "x"}},
         {{"a\\x0Ab\\x01", "a_b_"}}},
        {"a name of 304 bytes", {Header(longName, 1, file), "x"}, {{"top/" + shortened, "x"}},
         {{longName, shortened}}},
        {"a file twice", {Header("a", 1, file), "1", Header("a", 1, file), "2"}, {{"top/a", "1"}, {"top/a(1)", "2"}},
         {{"a", "a(1)"}}},
        {"a folder twice",
         {Header("d", 0, folder), Header("x", 1, file), "1", Return(), Header("d", 0, folder), Header("x", 1, file),
          "2", Return()},
         {{"top/d", "/"}, {"top/d/x", "1"}, {"top/d(1)", "/"}, {"top/d(1)/x", "2"}}, {{"d", "d(1)"}}},
        {"a file and a folder of one name", {Header("n.txt", 1, file), "1", Header("n.txt", 0, folder), Return()},
         {{"top/n.txt", "1"}, {"top/n(1).txt", "/"}}, {{"n.txt", "n(1).txt"}}},
        {"a peer's file named like a partial file", {Header("x.tiq", 1, file), "1", Header("x", 1, file), "2"},
         {{"top/x.tiq", "1"}, {"top/x", "2"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshSave();
        std::vector<std::string> stream = {Header("top", 0, kItemFolder), Header("first.txt", 5, file), "first"};
        stream.insert(stream.end(), c.inside.begin(), c.inside.end());
        stream.insert(stream.end(), {Header("good.txt", 4, file), "good", Return()});
        const ReceiveOutcome outcome = ReceivePieces(stream, Offered("top", 0, kItemFolder), save);
        EXPECT_EQ(outcome.state, kReceiveDone);
        Tree expected = c.tree;
        expected.insert({{"top", "/"}, {"top/first.txt", "first"}, {"top/good.txt", "good"}});
        EXPECT_EQ(TreeOf(save), expected);
        EXPECT_EQ(RenamedOf(outcome), c.renamed);
        ExpectOutsideUntouched();
    }
}

// What lies in the save folder already, a link or a folder included, is never entered, followed,
// replaced or removed, unless the user said to overwrite the offered file.
TEST_F(HostileStreamTest, EntriesInTheWayAreNeitherFollowedNorReplacedUnasked)
{
    const std::string victim = root + "/outside/victim";
    const std::vector<std::string> topStream = {Header("top", 0, kItemFolder), Header("x", 1, kItemFile), "x",
                                                Return()};
    struct Case {
        const char* what;
        std::function<void()> plant;
        SharedFileRecord offered;
        std::vector<std::string> pieces;
        bool replace;
        Tree tree;
        Renamed renamed;
    };
    const Case cases[] = {
        {"a link where the partial file would go", [&] { fs::create_symlink(victim, save + "/f.tiq"); },
         Offered("f", 4, kItemFile), {"data"}, false, {{"f.tiq", "->" + victim}, {"f", "data"}}, {}},
        {"a link of the file's name", [&] { fs::create_symlink(victim, save + "/f"); }, Offered("f", 4, kItemFile),
         {"data"}, false, {{"f", "->" + victim}, {"f(1)", "data"}}, {{"f", "f(1)"}}},
        {"a link of the file's name, overwrite chosen", [&] { fs::create_symlink(victim, save + "/f"); },
         Offered("f", 4, kItemFile), {"data"}, true, {{"f", "data"}}, {}},
        {"a folder of the file's name, overwrite chosen", [&] { fs::create_directory(save + "/f"); },
         Offered("f", 4, kItemFile), {"data"}, true, {{"f", "/"}, {"f(1)", "data"}}, {{"f", "f(1)"}}},
        {"a file climbing out by its offered name", [] {}, Offered("../victim", 4, kItemFile), {"data"}, false,
         {{".._victim", "data"}}, {{"../victim", ".._victim"}}},
        {"a link of the folder's name", [&] { fs::create_directory_symlink(root + "/outside", save + "/top"); },
         Offered("top", 0, kItemFolder), topStream, false,
         {{"top", "->" + root + "/outside"}, {"top(1)", "/"}, {"top(1)/x", "x"}}, {{"top", "top(1)"}}},
        {"a folder of the folder's name",
         [&] {
             fs::create_directory(save + "/top");
             std::ofstream(save + "/top/x") << "old";
         },
         Offered("top", 0, kItemFolder), topStream, true,
         {{"top", "/"}, {"top/x", "old"}, {"top(1)", "/"}, {"top(1)/x", "x"}}, {{"top", "top(1)"}}},
        {"a folder climbing out by its offered name", [] {}, Offered("../outside", 0, kItemFolder), topStream, false,
         {{".._outside", "/"}, {".._outside/x", "x"}}, {{"../outside", ".._outside"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshSave();
        c.plant();
        const ReceiveOutcome outcome =
            ReceivePieces(c.pieces, c.offered, save, [&c](FileReceiveJob& job) { job.replaceExisting = c.replace; });
        EXPECT_EQ(outcome.state, kReceiveDone);
        EXPECT_EQ(TreeOf(save), c.tree);
        EXPECT_EQ(RenamedOf(outcome), c.renamed);
        ExpectOutsideUntouched();
    }
}

// A stream that breaks off or is damaged ends the receive: its partial file goes, the files that
// arrived whole stay.
TEST_F(HostileStreamTest, ABrokenStreamLeavesItsCompleteFilesAndNoPartialFile)
{
    const std::string top = Header("top", 0, kItemFolder);
    const std::string good = Header("good.txt", 4, kItemFile) + "good";
    const Tree withGood = {{"top", "/"}, {"top/good.txt", "good"}};
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        Tree tree;
    };
    const Case cases[] = {
        {"sender stops inside a file", {top, good, Header("f", 100, kItemFile), std::string(50, 'x')}, withGood},
        {"stream truncated in a header", {top, good, Header("f", 4, kItemFile).substr(0, 6)}, withGood},
        {"stream without its last return", {top, good}, withGood},
        {"a return with no folder open", {Return(), top, good, Return()}, {}},
        {"a file before any folder", {Header("victim", 4, kItemFile), "evil"}, {}},
        {"header length too long", {"0400:top:0:2:" + std::string(1010, 'x')}, {}},
        {"header length zero", {"0000:top:0:2:"}, {}},
        {"header length not a number", {"zzzz:top:0:2:"}, {}},
        {"header without fields", {"0009:top:"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshSave();
        EXPECT_EQ(ReceivePieces(c.pieces, Offered("top", 0, kItemFolder), save).state, kReceiveFailed);
        EXPECT_EQ(TreeOf(save), c.tree);
        ExpectOutsideUntouched();
    }
    FreshSave();
    EXPECT_EQ(ReceivePieces({"12345"}, Offered("f", 10, kItemFile), save).state, kReceiveFailed);
    EXPECT_TRUE(fs::is_empty(save));
}

// A folder nested deeper than a receive fills ends the stream there, as too deep; the file that arrived
// keeps its folders, the empty ones go.
TEST_F(HostileStreamTest, AStreamNestedTooDeepEndsWithinItsBound)
{
    FreshSave();
    std::vector<std::string> stream = {Header("d", 0, kItemFolder), Header("kept", 1, kItemFile), "k"};
    for (std::size_t level = 1; level < kMaxReceivedFolderDepth + 10; ++level)
        stream.push_back(Header("d", 0, kItemFolder));
    const ReceiveOutcome outcome = ReceivePieces(stream, Offered("top", 0, kItemFolder), save);
    EXPECT_EQ(outcome.state, kReceiveFailed);
    EXPECT_EQ(outcome.fault, ReceiveFault::kTooDeep);
    EXPECT_EQ(TreeOf(save), (Tree{{"top", "/"}, {"top/kept", "k"}}));
    ExpectOutsideUntouched();
}

// Every entry a stream makes counts against the receive's bound of entries, its folders as its files;
// the empty folders of a stream that did not end whole go like its partial file (read-only ones too),
// the files that arrived whole stay with their folders.
TEST_F(HostileStreamTest, FoldersCountAgainstTheBoundAndAFailedStreamLeavesNoEmptyFolder)
{
    const std::string top = Header("top", 0, kItemFolder);
    const std::string emptyPair = Header("e", 0, kItemFolder) + Return();
    std::string manyEmpty;
    for (int i = 0; i < 30; ++i)
        manyEmpty += emptyPair;
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        std::uint64_t maxEntries;
        ReceiveFault fault;
        Tree tree;
    };
    const Case cases[] = {
        {"empty folders past the bound", {top, manyEmpty, Return()}, 10, ReceiveFault::kOverLimit, {}},
        {"a file kept among empty folders",
         {top, emptyPair, Header("sub", 0, kItemFolder), Header("f", 1, kItemFile), "f", emptyPair, Return(),
          manyEmpty, Return()},
         10, ReceiveFault::kOverLimit, {{"top", "/"}, {"top/sub", "/"}, {"top/sub/f", "f"}}},
        {"read-only empty folders, then the sender goes",
         {top, Header("ro", 0, kItemFolder), emptyPair, emptyPair, Header("", 0, kItemReturn | kItemReadOnly),
          Header("x", 10, kItemFile), "abc"},
         0, ReceiveFault::kPeerClosed, {}},
        {"bytes after an entry that are no header", {top, Header("f", 1, kItemFile), "f", "garbage!"},
         0, ReceiveFault::kBadStream, {{"top", "/"}, {"top/f", "f"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshSave();
        const ReceiveOutcome outcome = ReceivePieces(c.pieces, Offered("top", 0, kItemFolder), save,
                                                     [&c](FileReceiveJob& job) { job.maxEntries = c.maxEntries; });
        EXPECT_EQ(outcome.state, kReceiveFailed);
        EXPECT_EQ(outcome.fault, c.fault);
        EXPECT_EQ(TreeOf(save), c.tree);
        ExpectOutsideUntouched();
    }
    // Each folder is asked for like a file, with no bytes.
    FreshSave();
    std::vector<std::uint64_t> asked;
    const ReceiveOutcome outcome =
        ReceivePieces({top, emptyPair, Header("f", 2, kItemFile), "ff", Return()}, Offered("top", 0, kItemFolder),
                      save, [&asked](FileReceiveJob& job) {
                          job.admitEntry = [&asked](std::uint64_t size) {
                              asked.push_back(size);
                              return asked.size() < 3;
                          };
                      });
    EXPECT_EQ(outcome.fault, ReceiveFault::kOverLimit);
    EXPECT_EQ(asked, (std::vector<std::uint64_t>{0, 0, 2}));
    EXPECT_TRUE(fs::is_empty(save));
}

// File times from 1980 to a day ahead are applied; any other (a peer's garbage) leaves the receive time.
TEST_F(HostileStreamTest, AbsurdFileTimesKeepTheReceiveTime)
{
    const std::int64_t start = std::time(nullptr);
    const std::int64_t ahead = start + 3600;
    struct Case {
        const char* what;
        std::int64_t sent;
        bool applied;
    } const cases[] = {
        {"2017", 1500000000, true},     {"an hour ahead", ahead, true}, {"1970", 100, false},
        {"1979", 315532799, false},     {"2106", 0xffffffffll, false},  {"a year ahead", start + 366 * 86400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshSave();
        const std::string stream = Header("top", 0, kItemFolder) +
                                   FormatFolderEntryHeader({"f", 1, kItemFile, c.sent, 0}) + "f" +
                                   FormatFolderEntryHeader({"", 0, kItemReturn, c.sent, 0});
        ASSERT_EQ(ReceivePieces({stream}, Offered("top", 0, kItemFolder), save).state, kReceiveDone);
        ASSERT_EQ(ReceivePieces({"g"}, OfferedItem("g", 1, static_cast<DWORD>(c.sent), kItemFile), save).state,
                  kReceiveDone);
        for (const char* path : {"top", "top/f", "g"}) {
            SCOPED_TRACE(path);
            struct stat info {};
            ASSERT_EQ(stat((save + "/" + path).c_str(), &info), 0);
            if (c.applied)
                EXPECT_EQ(info.st_mtime, static_cast<time_t>(c.sent));
            else
                EXPECT_TRUE(info.st_mtime >= start - 1 && info.st_mtime <= std::time(nullptr) + 1) << info.st_mtime;
        }
    }
}

TEST_F(HostileStreamTest, HeadersSplitOverManyReadsAreReassembled)
{
    FreshSave();
    std::string stream = Header("top", 0, kItemFolder) + Header("what?.txt", 3, kItemFile) + "abc" +
                         Header(" (Can't open)", 0, kItemFile) + Return();
    std::vector<std::string> pieces;
    bool small = true;
    for (std::size_t at = 0; at < stream.size(); small = !small) {
        const std::size_t length = small ? 3 : 200;
        pieces.push_back(stream.substr(at, length));
        at += length;
    }
    EXPECT_EQ(ReceivePieces(pieces, Offered("top", 0, kItemFolder), save).state, kReceiveDone);
    EXPECT_EQ(TreeOf(save), (Tree{{"top", "/"}, {"top/what_.txt", "abc"}, {"top/ (Can't open)", ""}}));
}

// A stream 60 folders deep holds a few descriptors however deep it goes, and its files land where it
// put them after it climbs back. A folder on its way that a local process swaps for a link while the
// stream is below it is not followed on the way back: the receive ends there.
TEST_F(HostileStreamTest, ADeepStreamHoldsFewDescriptorsAndClimbsBackWithoutFollowingALink)
{
    constexpr int kDepth = 60;
    std::string down = Header("top", 0, kItemFolder);
    std::string deepFolder = save + "/top";
    for (int level = 0; level < kDepth; ++level) {
        down += Header("d", 0, kItemFolder);
        deepFolder += "/d";
    }
    down += Header("deep.txt", 4, kItemFile) + "deep";
    std::string up;
    for (int level = 1; level < kDepth; ++level)
        up += Return();
    up += Header("back.txt", 4, kItemFile) + "back" + Return() + Return();
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "a folder swapped for a link" : "as sent");
        FreshSave();
        LoopbackPair pair;
        const long before = OpenDescriptors();
        FileReceiveJob job;
        job.socket = pair.receiver;
        BeginReceive(job, Offered("top", 0, kItemFolder), save);
        job.running = true;
        std::thread receiving([&job] { ReceiveItem(job, 5, [](bool) {}); });
        SendBytes(pair.sender, down.data(), static_cast<int>(down.size()));
        EXPECT_TRUE(BecomesTrue([&] { return fs::exists(deepFolder + "/deep.txt"); }));
        // The save folder and the folder being filled.
        EXPECT_LE(OpenDescriptors() - before, 2);
        if (swapped) {
            fs::rename(save + "/top/d", save + "/moved");
            fs::create_directory_symlink(root + "/outside", save + "/top/d");
        }
        SendBytes(pair.sender, up.data(), static_cast<int>(up.size()));
        receiving.join();
        if (swapped) {
            EXPECT_EQ(job.state, kReceiveFailed);
            EXPECT_EQ(job.fault, ReceiveFault::kCannotCreate);
            ExpectOutsideUntouched();
        } else {
            EXPECT_EQ(job.state, kReceiveDone);
            EXPECT_TRUE(fs::exists(deepFolder + "/deep.txt"));
            std::ifstream back(save + "/top/d/back.txt");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), "back");
        }
    }
}

// A sender that trickles is dropped by the minimum rate though it never goes quiet; one that keeps to
// the rate gets its file whole, over several periods, unless that takes longer than the file's size
// allows.
TEST_F(HostileStreamTest, ASenderBelowTheMinimumRateIsDropped)
{
    const struct {
        const char* what;
        std::size_t bytesPerPiece;
        ReceiveTimeBound bound;
        int state;
        ReceiveFault fault;
    } cases[] = {
        {"trickling", 1, {}, kReceiveFailed, ReceiveFault::kTooSlow},
        {"at the rate", 40, {}, kReceiveDone, ReceiveFault::kNone},
        {"at the rate, longer than its size allows", 40, {300, 100000}, kReceiveFailed, ReceiveFault::kTooSlow},
        // A marked host is bounded by its progress alone.
        {"at the rate, from a marked host", 40, {300, ReceiveTimeBoundFor(SourceClass::kMarked).bytesPerSecond},
         kReceiveDone, ReceiveFault::kNone},
    };
    const std::string bytes(2000, 'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshSave();
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < bytes.size(); at += c.bytesPerPiece)
            pieces.push_back(bytes.substr(at, c.bytesPerPiece));
        const ReceiveOutcome outcome = ReceivePieces(
            pieces, Offered("f", bytes.size(), kItemFile), save,
            [&c](FileReceiveJob& job) {
                job.minimumRate = {100, 300};
                job.timeBound = c.bound;
            },
            std::chrono::milliseconds(20));
        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(outcome.fault, c.fault);
        EXPECT_EQ(fs::exists(save + "/f"), c.state == kReceiveDone);
        EXPECT_FALSE(fs::exists(save + "/f.tiq"));
    }
}

// A sender that goes silent with the connection open is dropped after the idle limit of quiet seconds,
// wherever the stream stands: in a file's bytes, in an entry's header, between two entries.
TEST_F(HostileStreamTest, ASenderThatGoesSilentTimesOut)
{
    const std::string header = Header("f", 4, kItemFile);
    const struct {
        const char* what;
        SharedFileRecord offered;
        std::vector<std::string> pieces;
    } cases[] = {
        {"in a file's bytes", Offered("f", 10, kItemFile), {"abc"}},
        {"in an entry's header", Offered("top", 0, kItemFolder), {Header("top", 0, kItemFolder) + header.substr(0, 9)}},
        {"between entries", Offered("top", 0, kItemFolder), {Header("top", 0, kItemFolder) + header + "done"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshSave();
        // Silent for longer than the receive's three quiet seconds (and the second of the read that took
        // the last bytes), then closed.
        const ReceiveOutcome outcome = ReceivePieces(c.pieces, c.offered, save, nullptr, std::chrono::milliseconds(4500));
        EXPECT_EQ(outcome.state, kReceiveFailed);
        EXPECT_EQ(outcome.fault, ReceiveFault::kTimedOut);
        EXPECT_FALSE(fs::exists(save + "/f.tiq"));
    }
}

}  // namespace
