/*
 * Reads back logs made by the program's writer and checks records, users, days, selection, ranges
 * and the handling of damage. The common sample gives eight records, a separator and a message for
 * each peer and day, and most expected indexes refer to it. Records store no time of their own, so
 * their days have to come from the dated separators. Damage tests shorten or alter the file
 * between closing and opening the reader, then check both what was read and what became of the
 * file. An incomplete last record may be cut off the file, while damage further inside is skipped
 * and left in place.
 */
#include "chat/chat_log_reader.h"

#include "chat/chat_log_writer.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kMarch7Noon = 1772884800;  // 2026-03-07 12:00:00 local
constexpr std::int64_t kDay = 86400;
// Days are compared as whole numbers, so kMarch7 + 1 is 8 March.
const int kMarch7 = DayNumber(DateTime{2026, 3, 7});

HostId Peer(const char* login, DWORD address)
{
    HostId peer;
    std::strcpy(peer.userName, login);
    std::strcpy(peer.hostName, "PC");
    peer.address = address;
    return peer;
}

// Differs from the default in weight, so the whole font is stored with its 64 bytes; the offset
// sum in the damage test relies on that.
ChatFont BoldFont()
{
    ChatFont font = DefaultChatFont();
    font.lfWeight = 700;
    font.color = 0x00FF0000;
    return font;
}

// A log made by the program's own writer: li and wang on 7 March, li again on 8 March, and a group
// room's record.
class ChatLogReaderTest : public ::testing::Test {
protected:
    ChatLogReaderTest() { state->path = path; }

    void Write(const char* login, DWORD address, const std::string& text, ChatFont font = DefaultChatFont())
    {
        state->queue.push_back({MakeChatLogHeader(Peer(login, address), login, "同事", "", font), text});
        // Writes at once with the clock's current day, which decides whether a separator goes in
        // front.
        WriteChatLogQueue(*state);
    }
    void WriteSample()
    {
        Write("li", 0x0501A8C0, "你好 world\n");
        Write("wang", 0x0601A8C0, "/~#>0000002a<B~ 图片\n", BoldFont());
        Write("群", 7, "room talk\n");
        // Moves the clock on by a day, so li's next entry gets a new separator. The clock stays at
        // 8 March afterwards, and a test that wants the sample again from scratch has to set it
        // back.
        clock.SetLocalUnixSeconds(kMarch7Noon + kDay);
        Write("li", 0x0501A8C0, "second day\n");
    }
    // Copies the texts, so the result does not depend on the reader staying open.
    std::vector<std::string> Texts(const std::vector<std::uint32_t>& indexes) const
    {
        std::vector<std::string> texts;
        for (std::uint32_t index : indexes)
            texts.emplace_back(reader.View(index).text);
        return texts;
    }
    std::vector<std::string> AllTexts() const
    {
        std::vector<std::uint32_t> all(reader.Count());
        for (std::uint32_t i = 0; i < all.size(); ++i)
            all[i] = i;
        return Texts(all);
    }
    std::uint64_t FileSize() const { return std::filesystem::file_size(path); }
    void CutTo(std::uint64_t size) { std::filesystem::resize_file(path, size); }
    std::string Bytes() const
    {
        std::string bytes;
        ReadWholeFile(path, bytes);
        return bytes;
    }

    ClockOverride clock{0, kMarch7Noon};
    const std::string path = FreshTestFolder() + "/tovik.tql";
    std::shared_ptr<ChatLogWriterState> state = std::make_shared<ChatLogWriterState>();
    ChatLogReader reader;
};

const std::string kSep7 = "-----------------------------------------\n日期:2026-03-07\n-----------------------------------------\n";
const std::string kSep8 = "-----------------------------------------\n日期:2026-03-08\n-----------------------------------------\n";

TEST_F(ChatLogReaderTest, ReadsTheWritersRecordsTheirUsersAndDays)
{
    WriteSample();
    ASSERT_TRUE(reader.Open(path, ChatLogReader::DamagedTail::kCut));
    EXPECT_EQ(AllTexts(), (std::vector<std::string>{kSep7, "你好 world\n", kSep7, "/~#>0000002a<B~ 图片\n", kSep7,
                                                    "room talk\n", kSep8, "second day\n"}));
    EXPECT_TRUE(reader.Damages().empty());
    // For an undamaged log the loaded length is the file size.
    EXPECT_EQ(reader.LoadedLength(), FileSize());

    // Record 2 is wang's separator and record 3 the message.
    const ChatLogRecordView wang = reader.View(3);
    EXPECT_EQ(wang.displayName, "wang");
    EXPECT_EQ(wang.groupName, "同事");
    EXPECT_EQ(wang.loginName, "wang");
    EXPECT_EQ(wang.hostName, "PC");
    EXPECT_EQ(wang.address, 0x0601A8C0u);
    // The bold font comes back in full, although it was stored in the long form, unlike li's.
    EXPECT_EQ(wang.font, BoldFont()) << "the whole stored font";
    EXPECT_EQ(reader.View(1).font.color, DefaultChatFont().color);
    EXPECT_EQ(reader.View(0).font.color, kChatLogSeparatorColor);

    // A separator belongs to the user of the entry it opens; li's two days are one user.
    ASSERT_EQ(reader.Users().size(), 3u);
    EXPECT_EQ(reader.Users()[2].loginName, "群");
    EXPECT_EQ(reader.Users()[2].address, 7u);
    // The sample in file order, a separator and a message for each number pair: li, wang, the
    // room, and li again.
    const std::vector<std::uint32_t> users{0, 0, 1, 1, 2, 2, 0, 0};
    for (std::size_t i = 0; i < users.size(); ++i) {
        EXPECT_EQ(reader.UserOf(i), users[i]) << i;
        // Records 0 to 5 follow separators of 7 March, 6 and 7 the one of 8 March.
        EXPECT_EQ(reader.DayOf(i), i < 6 ? kMarch7 : kMarch7 + 1) << i;
    }
    // Encoding the parsed header and text again gives the stored bytes, so nothing is lost in
    // reading.
    EXPECT_EQ(std::string(reader.StoredBytes(7)), EncodeChatLogRecord(reader.Entry(7).header, "second day\n"));
}

TEST_F(ChatLogReaderTest, SelectsByWordUserAndDay)
{
    WriteSample();
    ASSERT_TRUE(reader.Open(path, ChatLogReader::DamagedTail::kKeep));
    // One flag per user, in the order of Users(): li, wang, the room.
    const std::vector<bool> li{true, false, false};
    struct Case {
        const char* what;
        // The filter's parts are users, first day, last day and word. An empty part sets no limit,
        // the days are inclusive, and the parts given must hold together. Separators count as
        // records and pass unless a word rules them out.
        ChatLogFilter filter;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"a word of one text", {{}, {}, {}, "world"}, {"你好 world\n"}},
        {"a Chinese word", {{}, {}, {}, "图片"}, {"/~#>0000002a<B~ 图片\n"}},
        {"words only match texts, not names", {{}, {}, {}, "wang"}, {}},
        {"the case counts", {{}, {}, {}, "World"}, {}},
        {"one hit a record", {{}, {}, {}, "o"}, {"你好 world\n", "room talk\n", "second day\n"}},
        {"a user", {li, {}, {}, ""}, {kSep7, "你好 world\n", kSep8, "second day\n"}},
        {"a user and a word", {li, {}, {}, "d"}, {"你好 world\n", "second day\n"}},
        {"from a day", {{}, kMarch7 + 1, {}, ""}, {kSep8, "second day\n"}},
        {"up to a day", {{}, {}, kMarch7, "day"}, {}},
        {"a day and a word", {{}, kMarch7, kMarch7, "talk"}, {"room talk\n"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texts(reader.Select(c.filter)), c.texts) << c.what;
}

TEST_F(ChatLogReaderTest, AWordNeverMatchesAcrossADoubleByteCharacter)
{
    // "摩擦" is C4 A6 B2 C1: the bytes "A6 B2" are "Σ" in GBK, which would match inside the pair.
    Write("li", 1, "摩擦\n");
    Write("li", 1, "Σ\n");
    ASSERT_TRUE(reader.Open(path, ChatLogReader::DamagedTail::kKeep));
    // A search by plain bytes would also return the first record; the match has to start at the
    // first byte of a character.
    EXPECT_EQ(Texts(reader.Select({{}, {}, {}, "Σ"})), (std::vector<std::string>{"Σ\n"}));
}

TEST_F(ChatLogReaderTest, RangesStartAtTheSeparatorThatOpensThem)
{
    WriteSample();
    ASSERT_TRUE(reader.Open(path, ChatLogReader::DamagedTail::kKeep));
    struct Case {
        ChatLogRange range;
        int today;
        // Index of the first record in the range; 8 is the record count and means that nothing
        // falls into it.
        std::size_t first;
    };
    // Records 0 to 5 are of 7 March and 6 to 7 of 8 March. A range includes today: a week ending
    // on 14 March begins on the 8th and so starts at record 6, the separator of that day. With
    // today set before the log's first day, a month gives the whole log and today gives nothing.
    for (const Case& c : std::vector<Case>{{ChatLogRange::kToday, kMarch7 + 1, 6},
                                           {ChatLogRange::kTwoDays, kMarch7 + 1, 0},
                                           {ChatLogRange::kToday, kMarch7 + 2, 8},
                                           {ChatLogRange::kWeek, kMarch7 + 7, 6},
                                           {ChatLogRange::kMonth, kMarch7 - 5, 0},
                                           {ChatLogRange::kToday, kMarch7 - 5, 8},
                                           {ChatLogRange::kAllTime, kMarch7 + 999, 0}})
        EXPECT_EQ(reader.FirstOfRange(c.range, c.today), c.first) << static_cast<int>(c.range) << " " << c.today;
}

TEST_F(ChatLogReaderTest, ACutLogOpensUpToTheCutAndTheWriterGoesOnAfterIt)
{
    WriteSample();
    const std::uint64_t whole = FileSize();
    ASSERT_TRUE(reader.Open(path, ChatLogReader::DamagedTail::kKeep));
    // Start of the last record, which is where a cut has to bring the file back to.
    const std::uint64_t lastStart = whole - reader.StoredBytes(7).size();
    reader.Close();

    struct Case {
        const char* what;
        std::uint64_t cutTo;
        ChatLogReader::DamagedTail tail;
        std::size_t records;
        std::uint64_t sizeAfter;
    };
    for (const Case& c : std::vector<Case>{
             {"in the text, kept", whole - 3, ChatLogReader::DamagedTail::kKeep, 7, whole - 3},
             {"in the text, cut", whole - 3, ChatLogReader::DamagedTail::kCut, 7, lastStart},
             {"in the names, cut", lastStart + 13, ChatLogReader::DamagedTail::kCut, 7, lastStart},
         }) {
        // In the first round this appends to the sample written above. The cut below goes to a
        // fixed size within the first sample, so the bytes are the same as in later rounds.
        WriteSample();
        CutTo(c.cutTo);
        ASSERT_TRUE(reader.Open(path, c.tail)) << c.what;
        EXPECT_EQ(reader.Count(), c.records) << c.what;
        ASSERT_EQ(reader.Damages().size(), 1u) << c.what;
        // The damage is reported at the start of the broken record, not at the point where the
        // bytes end.
        EXPECT_EQ(reader.Damages()[0].offset, lastStart) << c.what;
        EXPECT_EQ(reader.Damages()[0].cut, c.tail == ChatLogReader::DamagedTail::kCut) << c.what;
        EXPECT_EQ(FileSize(), c.sizeAfter) << c.what;
        // The loaded length agrees with the file in both modes: it includes the broken tail when
        // that is kept.
        EXPECT_EQ(reader.LoadedLength(), c.sizeAfter) << c.what;
        reader.Close();
        std::filesystem::remove(path);
        // The new file needs a writer without memory of the old one, or separators already written
        // there could be left out, and the clock has to go back to 7 March for the sample's dates.
        state = std::make_shared<ChatLogWriterState>();
        state->path = path;
        clock.SetLocalUnixSeconds(kMarch7Noon);
    }

    // After a cut the writer's next record follows the last whole one and is read again.
    WriteSample();
    CutTo(whole - 3);
    ASSERT_TRUE(reader.Open(path, ChatLogReader::DamagedTail::kCut));
    // The file was shortened on opening, so the writer's next record lands directly behind the
    // last whole one.
    reader.Close();
    Write("li", 0x0501A8C0, "after the cut\n");
    ASSERT_TRUE(reader.Open(path, ChatLogReader::DamagedTail::kCut));
    EXPECT_TRUE(reader.Damages().empty());
    EXPECT_EQ(AllTexts().back(), "after the cut\n");
    // Seven whole records and the new one. The separator of 8 March survived the cut, and the
    // writer adds no second one for li.
    EXPECT_EQ(reader.Count(), 8u);
}

TEST_F(ChatLogReaderTest, DamageInsideTheLogIsPassedOverAndNothingAfterItIsLost)
{
    WriteSample();
    ASSERT_TRUE(reader.Open(path, ChatLogReader::DamagedTail::kKeep));
    // Three records come before wang's message; the 4 is the file header.
    const std::uint64_t wangAt = reader.StoredBytes(0).size() + reader.StoredBytes(1).size() +
                                 reader.StoredBytes(2).size() + 4;
    reader.Close();
    // wang's text length now runs far beyond the end of the file. Its record: kind and rest length,
    // the names "wang", "同事", "wang", "PC" and "" with their lengths, address, port, flag and font.
    std::string bytes = Bytes();
    // From the start of the record: 8 for kind and rest length, 8 each for "wang", the group and
    // "wang" with their lengths, 6 for "PC", 4 for the empty identity, 4 for the address, 4 for
    // the port, 1 for the flag and 64 for the font.
    const std::uint64_t textLengthAt = wangAt + 8 + 8 + 8 + 8 + 6 + 4 + 4 + 4 + 1 + 64;
    // The highest byte of the little-endian length, which makes it at least 0x7F000000.
    bytes[textLengthAt + 3] = '\x7f';
    ASSERT_TRUE(WritePrivateFileAtomically(path, bytes));

    ASSERT_TRUE(reader.Open(path, ChatLogReader::DamagedTail::kCut));
    // Just wang's message is missing. Its separator is a whole record and stays, so two separators
    // of 7 March stand side by side.
    EXPECT_EQ(AllTexts(), (std::vector<std::string>{kSep7, "你好 world\n", kSep7, kSep7, "room talk\n", kSep8,
                                                    "second day\n"}));
    ASSERT_EQ(reader.Damages().size(), 1u);
    EXPECT_EQ(reader.Damages()[0].offset, wangAt);
    // Opened with kCut, yet nothing is cut, because whole records follow the damaged one.
    EXPECT_FALSE(reader.Damages()[0].cut);
    EXPECT_EQ(Bytes(), bytes) << "damage inside the log leaves the file as it is";
}

TEST_F(ChatLogReaderTest, ShortFilesAndStrayBytes)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t records;
    };
    // One entry gives two records, the separator and the message.
    Write("li", 1, "a\n");
    const std::string one = Bytes();
    for (const Case& c : std::vector<Case>{{"empty", "", 0},
                                           {"the header alone", one.substr(0, 4), 0},
                                           {"two bytes", one.substr(0, 2), 0},
                                           {"one record and three stray bytes", one + "xyz", 2}}) {
        ASSERT_TRUE(WritePrivateFileAtomically(path, c.bytes));
        // The reader is not closed between the cases, so each Open also has to replace what the
        // previous one loaded.
        ASSERT_TRUE(reader.Open(path, ChatLogReader::DamagedTail::kCut)) << c.what;
        EXPECT_EQ(reader.Count(), c.records) << c.what;
        // Three bytes are fewer than the 8 that begin a record, so they are not reported as
        // damage, and the file keeps them even with kCut.
        EXPECT_TRUE(reader.Damages().empty()) << c.what;
        EXPECT_EQ(Bytes(), c.bytes) << c.what;
    }
    std::filesystem::remove(path);
    EXPECT_FALSE(reader.Open(path, ChatLogReader::DamagedTail::kCut));
    // The last case had loaded two records; a failed Open leaves none of them behind.
    EXPECT_EQ(reader.Count(), 0u);
}

}  // namespace
