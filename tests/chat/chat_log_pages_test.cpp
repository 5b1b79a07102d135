/*
 * Covers the parts behind the log window that need no window: page arithmetic, sorting and
 * matching of users, deletion of users and export. The first two tests work on plain values. The
 * others use a fixture that writes a log file with the program's writer and opens it with the
 * reader. Deletion goes through a full cycle: open, collect the pieces to keep, replace the file,
 * close and open again.
 */
#include "chat/chat_log_pages.h"

#include "chat/chat_log_writer.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(ChatLogPagesTest, PagesCountFromTheNewest)
{
    // Page numbers start at 1, while first and end are record indexes with end excluded. Pages are
    // filled from the newest record backwards, so the remainder falls on page 1: 45 records give 0
    // to 5, 5 to 25 and 25 to 45.
    struct Case {
        std::size_t records;
        int asked;
        int count, current;
        std::size_t first, end;
    };
    for (const Case& c : std::vector<Case>{
             {45, 0, 3, 3, 25, 45},   // after loading: the newest 20
             {45, 2, 3, 2, 5, 25},
             {45, 1, 3, 1, 0, 5},     // the first page holds the oldest rest
             {45, 4, 3, 3, 25, 45},   // beyond the count: the last page
             {45, -1, 3, 3, 25, 45},
             {20, 0, 1, 1, 0, 20},
             {21, 1, 2, 1, 0, 1},
             {0, 0, 0, 0, 0, 0},
         }) {
        // Asking for 0, a negative page or one beyond the count gives the last page; without
        // records both count and current page are 0.
        const ChatLogPage page = ChatLogPageOf(c.records, c.asked);
        EXPECT_EQ(page.count, c.count) << c.records << " " << c.asked;
        EXPECT_EQ(page.current, c.current) << c.records << " " << c.asked;
        EXPECT_EQ(page.first, c.first) << c.records << " " << c.asked;
        EXPECT_EQ(page.end, c.end) << c.records << " " << c.asked;
    }
    // The page that holds the k-th of 45 records.
    EXPECT_EQ(ChatLogPageHolding(45, 1), 1);
    // The position counts from 1. Page 1 holds the remainder of 5, so position 5 is still on it
    // and 6 is the first on page 2.
    EXPECT_EQ(ChatLogPageHolding(45, 5), 1);
    EXPECT_EQ(ChatLogPageHolding(45, 6), 2);
    EXPECT_EQ(ChatLogPageHolding(45, 45), 3);
    EXPECT_EQ(ChatLogPageHolding(20, 1), 1);
}

TEST(ChatLogPagesTest, UserListTextsAndSorting)
{
    EXPECT_EQ(ChatLogIdentityText("001122AABBCC"), "00-11-22-AA-BB-CC");
    // Dashes are put in for exactly 12 characters; 11 or 13 come back unchanged.
    EXPECT_EQ(ChatLogIdentityText("001122AABBC"), "001122AABBC");
    EXPECT_EQ(ChatLogIdentityText("001122AABBCCD"), "001122AABBCCD");
    // The lowest byte of the stored value is the first number: C0, A8, 01, 05.
    EXPECT_EQ(ChatLogAddressText(0x0501A8C0), "192.168.1.5");

    const std::vector<ChatLogUser> users = {
        {"b", "h", "l", "g", "", 0x0A000000},  // 0.0.0.10
        {"a", "h", "l", "g", "", 0x0100000B},  // 11.0.0.1: a larger stored value
        {"\xB0\xA1", "h", "l", "g", "", 0x02000000},
        {"a", "h", "l", "g2", "", 0x03000000},
    };
    // The sort rearranges indexes and leaves the user list alone. The same vector goes from one
    // sort to the next, so each starts from the previous order.
    std::vector<std::uint32_t> order{0, 1, 2, 3};
    SortChatLogUsers(order, users, kUserName, true);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 3, 0, 2})) << "bytes unsigned; equal keys keep their order";
    SortChatLogUsers(order, users, kUserName, false);
    // Descending is not the ascending result reversed: users 1 and 3 share the name "a" and stay
    // in that order.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 0, 1, 3}));
    SortChatLogUsers(order, users, kUserAddress, true);
    // The stored numbers are compared, not the dotted texts: 0x0100000B, 0x02000000, 0x03000000,
    // 0x0A000000.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 2, 3, 0}));

    // User 1 matches although the identity given differs from its empty one; user 3 has the same
    // name but another group and address.
    EXPECT_EQ(UsersLike(users, {"a", "h", "l", "g", "other identity", 0x0100000B}),
              (std::vector<bool>{false, true, false, false}));
}

class ChatLogFileTest : public ::testing::Test {
protected:
    ChatLogFileTest() { state->path = path; }
    void Write(const char* login, const char* group, const std::string& text, ChatFont font = DefaultChatFont())
    {
        HostId peer;
        std::strcpy(peer.userName, login);
        std::strcpy(peer.hostName, "PC");
        peer.address = 0x0501A8C0;
        // Login serves as display name too. Host, address and identity are the same for each
        // entry, so peers here differ by login and group.
        state->queue.push_back({MakeChatLogHeader(peer, login, group, "", font), text});
        WriteChatLogQueue(*state);
    }
    std::string Bytes() const
    {
        std::string bytes;
        ReadWholeFile(path, bytes);
        return bytes;
    }

    ClockOverride clock{0, 1772884800};
    // The folder is fresh for each test, so no earlier log is appended to.
    const std::string path = FreshTestFolder() + "/tovik.tql";
    std::shared_ptr<ChatLogWriterState> state = std::make_shared<ChatLogWriterState>();
    ChatLogReader log;
};

TEST_F(ChatLogFileTest, DeletingAUserKeepsEveryOtherAndWhatTheWriterAddedSince)
{
    Write("li", "同事", "li one\n");
    Write("li", "朋友", "li of another group\n");
    Write("wang", "同事", "wang one\n");
    Write("li", "同事", "li two\n");
    ASSERT_TRUE(log.Open(path, ChatLogReader::DamagedTail::kCut));
    // The file as the reader saw it; whatever lies beyond this length was added by the writer
    // afterwards.
    const std::string loaded = Bytes();
    Write("li", "同事", "li after the load\n");
    const std::string appended = Bytes().substr(loaded.size());

    std::vector<bool> dropped(log.Users().size(), false);
    // Record 0 is the separator and record 1 is li's first message. The flags are indexed by user,
    // and the li of the other group is a separate user.
    dropped[log.UserOf(1)] = true;  // li of 同事
    const std::string header = ChatLogFileHeader();
    // The log is still open here, since the pieces to keep come from it; it is closed and opened
    // again afterwards to read the new file.
    ASSERT_TRUE(WritePrivateFileAtomically(path, ChatLogPiecesWithout(log, dropped, header, appended)));
    log.Close();

    ASSERT_TRUE(log.Open(path, ChatLogReader::DamagedTail::kCut));
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < log.Count(); ++i)
        if (log.View(i).font.color != kChatLogSeparatorColor) texts.emplace_back(log.View(i).text);
    // Both loaded messages of the dropped user are gone, while the appended bytes are taken over
    // as they are, though they belong to that same user.
    EXPECT_EQ(texts, (std::vector<std::string>{"li of another group\n", "wang one\n", "li after the load\n"}));
    EXPECT_TRUE(log.Damages().empty());

    // Deleting everyone leaves the header and what came after the load.
    const std::string before = Bytes();
    dropped.assign(log.Users().size(), true);
    // With no appended bytes passed, nothing but the file header remains.
    ASSERT_TRUE(WritePrivateFileAtomically(path, ChatLogPiecesWithout(log, dropped, header, "")));
    EXPECT_EQ(Bytes(), header);
}

TEST_F(ChatLogFileTest, ExportsTextAndAWebPage)
{
    ChatFont red = DefaultChatFont();
    red.color = 0x000000FF;
    red.lfWeight = 700;
    Write("li", "", "小李  10:00:00\n", red);
    Write("li", "", "  a<b & \"c\"\n");
    ASSERT_TRUE(log.Open(path, ChatLogReader::DamagedTail::kKeep));
    // Record 0 is the separator, so it is left out of the export.
    const std::vector<std::uint32_t> records{1, 2};
    std::string text, html;
    // The output arrives in pieces, so the callback appends; returning true lets the export go on.
    ASSERT_TRUE(ExportChatLogRecords(log, records, ChatLogExportForm::kText, [&](std::string_view b) {
        text += b;
        return true;
    }));
    EXPECT_EQ(text, GbkToUtf8("小李  10:00:00\n  a<b & \"c\"\n"));
    ASSERT_TRUE(ExportChatLogRecords(log, records, ChatLogExportForm::kHtml, [&](std::string_view b) {
        html += b;
        return true;
    }));
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    // The colour is stored with red in the lowest byte, so 0x000000FF becomes #ff0000, and weight
    // 700 becomes bold.
    EXPECT_NE(html.find("<span style=\"color:#ff0000;font-weight:bold;\">" + GbkToUtf8("小李") + "  10:00:00<br>"),
              std::string::npos)
        << html;
    // Markup characters are escaped, the two leading blanks are kept, and the line break turns
    // into a br tag.
    EXPECT_NE(html.find("  a&lt;b &amp; &quot;c&quot;<br>"), std::string::npos) << html;
    // A failing write ends the export with a failure.
    EXPECT_FALSE(ExportChatLogRecords(log, records, ChatLogExportForm::kText, [](std::string_view) { return false; }));
}

}  // namespace
