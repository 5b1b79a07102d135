/*
 * Pins down the byte layout of log records and the rule for when a dated separator is due.
 * Expected records are spelled out byte by byte or measured by offsets, so a change of the stored
 * format shows up here. The texts are GBK, two bytes for a Chinese character, and the length sums
 * depend on that. Separators are built by the same encoder as entries, and the table that decides
 * about them has to be told after each one written.
 */
#include "chat/chat_log_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace std::string_literals;

HostId Peer(const char* login, const char* host, DWORD address)
{
    HostId peer;
    std::strcpy(peer.userName, login);
    std::strcpy(peer.hostName, host);
    peer.address = address;
    peer.port = 2425;
    return peer;
}

// Fixes display name and group at 4 and 6 bytes of GBK, which the length sums in the font test
// count on.
ChatLogHeader Header(const HostId& peer, const char* identity, ChatFont font = DefaultChatFont())
{
    return MakeChatLogHeader(peer, "小李", "研发部", identity, font);
}

DWORD U32At(const std::string& bytes, std::size_t offset)
{
    // Copied rather than cast, because the offset need not be aligned for a DWORD. The value is
    // read in the machine's byte order, which matches the file on a little-endian machine.
    DWORD value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

TEST(ChatLogRecord, AnEntryInTheDefaultFontIsStoredWithItsColourOnly)
{
    HostId peer;
    const BYTE address[4] = {192, 168, 1, 5};
    std::memcpy(&peer.address, address, 4);
    peer.port = 2425;
    ChatFont font = DefaultChatFont();
    font.color = 0x428200;
    const std::string record = EncodeChatLogRecord(MakeChatLogHeader(peer, "小李", "", "", font), "ab\n");

    // The s suffix keeps the zero bytes, at which a plain literal would end. The 37 fixed bytes
    // are five name lengths (20), address (4), port (4), font flag (1), colour (4) and text length
    // (4). With 4 bytes of name and 3 of text that makes 44, or 0x2C, and 52 with the leading kind
    // and length.
    const std::string expected =
        "\1\0\0\0"s
        "\x2C\0\0\0"s  // kind 1, rest length 4 + 3 + 37
        "\4\0\0\0"s
        "小李"                               // display name
        "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"s  // group, login, host, identity
        "\xC0\xA8\x01\x05"s
        "\x79\x09\0\0"s  // address as kept, port
        "\1"s
        "\x00\x82\x42\x00"s  // default font: colour only
        "\3\0\0\0"s
        "ab\n";
    EXPECT_EQ(record.size(), 52u);
    EXPECT_EQ(record, expected);
}

TEST(ChatLogRecord, AFontOtherThanTheDefaultIsStoredWhole)
{
    // The flag says whether the short form is expected. Bytes behind the end of the face name do
    // not count as a difference, so the face is compared as a string and not as a whole array.
    struct Case {
        const char* what;
        void (*change)(ChatFont&);
        bool defaultForm;
    } const cases[] = {
        {"colour", [](ChatFont& f) { f.color = 0xFF; }, true},
        {"bytes after the face's end", [](ChatFont& f) { f.lfFaceName[10] = 'x'; }, true},
        {"height", [](ChatFont& f) { f.lfHeight = -16; }, false},
        {"weight", [](ChatFont& f) { f.lfWeight = 700; }, false},
        {"italic", [](ChatFont& f) { f.lfItalic = 1; }, false},
        {"face", [](ChatFont& f) { std::strcpy(f.lfFaceName, "黑体"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChatFont font = DefaultChatFont();
        c.change(font);
        const std::string record =
            EncodeChatLogRecord(Header(Peer("li", "LIPC", 1), "00E04C112233", font), "hi");
        // Bytes of display name, group, login, host and identity, without their lengths.
        const std::size_t names = 4 + 6 + 2 + 4 + 12;
        // Kind and rest length take 8 bytes, the five name lengths 20, address and port 8. With 28
        // bytes of names the flag is at 64.
        const std::size_t flagAt = 8 + 20 + names + 8;
        ASSERT_GT(record.size(), flagAt);
        EXPECT_EQ(record[flagAt], c.defaultForm ? 1 : 0);
        // The 2 is the text "hi". The whole font takes 64 bytes in place of the 4 of the colour,
        // so the fixed part grows from 37 to 97.
        EXPECT_EQ(U32At(record, 4), names + 2 + (c.defaultForm ? 37 : 97));
        EXPECT_EQ(record.size(), 8 + U32At(record, 4));
        if (!c.defaultForm) {
            // The font's own layout: the Windows font description, then the colour.
            EXPECT_EQ(record.substr(flagAt + 1, 64), std::string(reinterpret_cast<const char*>(&font), 64));
        }
    }
}

TEST(ChatLogRecord, NamesLoseTrailingWhiteSpaceAndTheTextEndsAtItsFirstNul)
{
    HostId peer = Peer("li \t", "LIPC\r\n", 1);
    const ChatLogHeader header =
        MakeChatLogHeader(peer, " 小李 ", "", std::string(20, 'A'), DefaultChatFont());
    // Overlong fields are cut without an error: an identity of 20 characters to 15, and a display
    // name of 60 to 49.
    EXPECT_EQ(std::strlen(header.identity), 15u);
    EXPECT_EQ(std::strlen(MakeChatLogHeader(peer, std::string(60, 'x'), "", "", {}).displayName), 49u);

    const std::string record = EncodeChatLogRecord(header, "  hi \n\0tail"s);
    // The blank before the display name stays, so its length is 5; blanks, tabs and line breaks at
    // the end of a name are dropped.
    const std::string names =
        "\5\0\0\0 小李"s
        "\0\0\0\0"s
        "\2\0\0\0li"s
        "\4\0\0\0LIPC"s
        "\x0F\0\0\0"s +
        std::string(15, 'A');
    EXPECT_EQ(record.substr(8, names.size()), names);
    // The text keeps its blanks and line break, unlike the names: two blanks, "hi", a blank and
    // the break make 6 bytes, and nothing after the NUL is stored.
    EXPECT_TRUE(record.ends_with("\6\0\0\0  hi \n"s));
}

TEST(ChatLogSeparator, IsARedRecordWithTheDateBetweenTwoLines)
{
    const std::string line = std::string(41, '-') + "\n";
    ChatFont font = DefaultChatFont();
    font.lfWeight = 700;
    // The entry is bold to show that the separator does not take over its font, while peer, names
    // and identity are taken over.
    const ChatLogHeader entry = Header(Peer("li", "LIPC", 1), "", font);
    ChatLogHeader expected = entry;
    expected.font = DefaultChatFont();
    expected.font.color = kChatLogSeparatorColor;
    EXPECT_EQ(EncodeChatLogSeparator(entry, DateTime{2026, 3, 7, 23, 59, 59}),
              EncodeChatLogRecord(expected, line + "日期:2026-03-07\n" + line));
}

TEST(ChatLogSeparator, DueOncePerPeerAndDay)
{
    const DateTime morning{2026, 3, 7, 8, 0, 0};
    const DateTime evening{2026, 3, 7, 23, 59, 59};
    // Two seconds after the evening time, so what counts is the calendar day and not the time
    // passed.
    const DateTime nextDay{2026, 3, 8, 0, 0, 1};
    const HostId pc = Peer("li", "LIPC", 1);
    struct Step {
        ChatLogHeader entry;
        DateTime now;
        bool due;
    } const steps[] = {
        {Header(pc, "AA"), morning, true},
        {Header(pc, "AA"), evening, false},
        {Header(pc, "BB"), evening, true},  // same login, host and address, another identity
        {Header(pc, ""), evening, false},   // without identity: the first row of that login, host and address
        {Header(Peer("li", "LIPC", 2), ""), evening, true},
        {Header(pc, "BB"), nextDay, true},
        {Header(pc, "AA"), nextDay, true},
        {Header(pc, "AA"), nextDay, false},
    };
    ChatLogSeparatorTable table;
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        const bool due = table.IsSeparatorDue(step.entry, step.now);
        EXPECT_EQ(due, step.due);
        // Asking does not mark the day as done; noting does. Without this call the second step
        // would be due again.
        if (due) table.NoteSeparator(step.entry, step.now);
    }
}

}  // namespace
