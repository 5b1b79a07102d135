/*
 * Checks how datagrams are read into packets and built from headers, how line ends are converted
 * on the way, and how receive records are cleared for reuse. Most tests wrap a byte string as a
 * received buffer and parse it; the building tests also send their result back through the parser,
 * so writer and reader are held to the same layout. Much of the checking is about limits: what is
 * cut, what is left out whole, and where the closing NUL goes. Strings with a NUL inside carry the
 * s suffix, since a plain literal would end at the first one.
 */
#include "net/packet.h"

#include "net/engine/received_packet_records.h"
#include "net/line_ends.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace std::string_literals;

// Copies the bytes as they are, embedded NULs included, and sets count to match. The copy is not
// checked against the buffer's size, so callers keep within it; a test that needs a false count
// sets it afterwards.
std::unique_ptr<RecvBuffer> MakeDatagram(const std::string& bytes)
{
    auto buffer = std::make_unique<RecvBuffer>();
    buffer->from.sin_family = AF_INET;
    buffer->from.sin_addr.s_addr = htonl(0x7F000001);
    buffer->from.sin_port = htons(2425);
    buffer->count = static_cast<int>(bytes.size());
    std::memcpy(buffer->data, bytes.data(), bytes.size());
    return buffer;
}

// Gives back the packet even when parsing refused the datagram, so a caller that cares has to ask
// for the result through accepted. The datagram is a temporary that is gone on return: whatever a
// test reads must lie in the packet itself.
std::unique_ptr<MsgPacket> Parse(const std::string& bytes, BOOL* accepted = nullptr)
{
    auto packet = std::make_unique<MsgPacket>();
    const BOOL result = ParseDatagram(*MakeDatagram(bytes), packet.get());
    if (accepted != nullptr) *accepted = result;
    return packet;
}

// Byte i is i * 31 + seed, cut to eight bits: seed 1 gives 1, 32, 63 and so on. As 31 is odd, 256
// bytes in a row take every value, NUL, CR and LF among them, so data wrongly handled as text
// would be cut or changed. Two seeds such as 1 and 2 differ at every position, which exposes
// swapped parts.
std::string Binary(int length, int seed)
{
    std::string bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed) & 0xFF);
    return bytes;
}

// One datagram and what the parser must make of it. Level 0 stands for a plain header; the
// extended ones here have level 4.
struct HeaderCase {
    const char* name;
    std::string datagram;
    int level;
    int headIcon;
    DWORD status;
    const char* mac;
    int headPicture;
    int personalPicture;
    const char* version;
    std::string body;  // data up to bodyLength
};

TEST(ParseDatagram, ReadsPlainAndExtendedHeaders)
{
    // Sub-fields may be absent, padded or too long. A header that ends after its status gets
    // version "2.4", one with the level alone gets none. In the status -1 row the MAC text is cut
    // to 12 characters and the version to 4, and blanks before a value are skipped.
    const HeaderCase cases[] = {
        {"plain IPMSG", "1:100:bob:PC2:32:hello", 0, 0, 0, "", 0, 0, "", "hello"},
        {"plain, version field with more text", "1x:100:bob:PC2:32:hello\0"s, 0, 0, 0, "", 0, 0, "", "hello"},
        {"extended", "1_qzh4_7#128#001122AABBCC#100#200#0#2.5a:100:bob:PC2:32:hello\0"s, 4, 7, 128,
         "001122AABBCC", 100, 200, "2.5a", "hello"},
        {"sub-fields stop after the status", "1_qzh4_3#128:100:bob:PC2:32:hi", 4, 3, 128, "", 0, 0, "2.4",
         "hi"},
        {"level only", "1_qzh4:100:bob:PC2:32:hi", 4, 0, 0, "", 0, 0, "", "hi"},
        {"status -1, long MAC and version cut", "1_qzh4_0#-1#00112233445566778899# 1#2#0# 2.5abc :1:u:h:32:",
         4, 0, 0xFFFFFFFF, "001122334455", 1, 2, "2.5a", ""},
        {"LF becomes CR LF", "1:1:u:h:32:a\nb", 0, 0, 0, "", 0, 0, "", "a\r\nb"},
        {"colons stay in the body", "1:1:u:h:32:a:b::c", 0, 0, 0, "", 0, 0, "", "a:b::c"},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        BOOL accepted = FALSE;
        const auto packet = Parse(c.datagram, &accepted);
        ASSERT_TRUE(accepted);
        EXPECT_EQ(packet->protocolVersion, 1);
        EXPECT_EQ(packet->extensionLevel, c.level);
        EXPECT_EQ(packet->headIcon, c.headIcon);
        EXPECT_EQ(packet->status, c.status);
        EXPECT_STREQ(packet->macText, c.mac);
        EXPECT_EQ(packet->headPictureLength, c.headPicture);
        EXPECT_EQ(packet->personalPictureLength, c.personalPicture);
        EXPECT_STREQ(packet->version, c.version);
        // The length is checked along with the text. A closing NUL with nothing behind it is not
        // counted, so "hello" gives 5 with or without it; once an extension follows, the NUL
        // counts and the same body gives 6, as the building tests below show.
        EXPECT_EQ(std::string(packet->data, packet->bodyLength), c.body);
        EXPECT_EQ(packet->extensionLength, 0);
    }
    const auto plain = Parse("1:100:bob:PC2:32:hello");
    EXPECT_EQ(plain->packetNumber, 100);
    EXPECT_STREQ(plain->userName, "bob");
    EXPECT_STREQ(plain->hostName, "PC2");
    EXPECT_EQ(plain->command, 32u);
    // Address and port are kept in network byte order, just as they stand in the buffer's from.
    EXPECT_EQ(plain->address, htonl(0x7F000001));
    EXPECT_EQ(plain->port, htons(2425));
}

TEST(ParseDatagram, RejectsWhatIsNoPacket)
{
    // The first field must begin with protocol version 1, and all the header fields must be there.
    // A NUL ends the header text, so in the row with "u\0" the host name and the command are never
    // reached.
    const std::string rejected[] = {
        "",
        "hello",
        "2:100:bob:PC2:32:hello",
        "2_qzh4_0#0#X#0#0#0#2.5a:1:u:h:32:",
        "0:1:u:h:32:",
        "1:100:bob:PC2",  // the command is missing
        "1::::::",        // empty fields are skipped, so none is there
        "1:1:u\0:h:32:"s,
        "_qzh1:1:u:h:32:",
    };
    for (const std::string& datagram : rejected) {
        SCOPED_TRACE(datagram);
        BOOL accepted = TRUE;
        Parse(datagram, &accepted);
        EXPECT_FALSE(accepted);
    }
    auto packet = std::make_unique<MsgPacket>();
    auto tooLong = MakeDatagram("1:1:u:h:32:");
    // The count alone is false here; the bytes would make a good packet. Both values must
    // therefore be refused on the count, before it is used as a length.
    tooLong->count = kMaxDatagram + 1;
    EXPECT_FALSE(ParseDatagram(*tooLong, packet.get()));
    tooLong->count = -1;
    EXPECT_FALSE(ParseDatagram(*tooLong, packet.get()));
}

// A datagram longer than a record holds is parsed from its first part, the record's body cut to fit
// and its header read within that part; its whole body is read from the datagram itself.
TEST(ParseDatagram, ALongDatagramsRecordHoldsItsStartAndItsBodyIsReadWhole)
{
    // The header below takes 45 bytes, so the datagram ends 15 bytes short of kMaxDatagram and is
    // not refused for its size.
    const std::string body = std::string(kMaxDatagram - 60, 'b');
    const std::string datagram = "1_qzh4_0#0#AABBCCDDEEF1#0#0#0#2.5a:7:u:h:151:" + body;
    ASSERT_LE(datagram.size(), static_cast<std::size_t>(kMaxDatagram));
    BOOL accepted = FALSE;
    const auto packet = Parse(datagram, &accepted);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(packet->command, 151u);
    EXPECT_LT(packet->bodyLength, kMaxPacketSize);
    // The exact cut is left open: the kept part must be the beginning of the body, however long it
    // is.
    EXPECT_EQ(std::string(packet->data, static_cast<std::size_t>(packet->bodyLength)),
              body.substr(0, static_cast<std::size_t>(packet->bodyLength)));
    EXPECT_EQ(DatagramBodyText(*MakeDatagram(datagram)), body);
    // The body text ends at the first NUL, so an extension is not part of it, and a datagram
    // without a full header gives an empty text.
    EXPECT_EQ(DatagramBodyText(*MakeDatagram("1:7:u:h:151:ask\0ext"s)), "ask");
    EXPECT_EQ(DatagramBodyText(*MakeDatagram("1:7:u:h")), "");

    // A header field past the record's part leaves no packet.
    BOOL longHeader = TRUE;
    Parse("1:7:" + std::string(kMaxReceivedPacket, 'u') + ":h:151:ask", &longHeader);
    EXPECT_FALSE(longHeader);
}

// Names of 80 letters keep their first 49. The excess is skipped up to the next colon, so an
// overlong user name does not spill into the host name.
TEST(ParseDatagram, NamesAreCutToTheirFields)
{
    const auto packet = Parse("1:1:" + std::string(80, 'u') + ":" + std::string(80, 'h') + ":32:");
    EXPECT_EQ(std::string(packet->userName), std::string(49, 'u'));
    EXPECT_EQ(std::string(packet->hostName), std::string(49, 'h'));
}

// A fixed header, so tests can spell out the expected text. A binaryLength above 0 makes the body
// raw bytes of that length; at 0 it is text that ends at its NUL.
PacketHeader OwnHeader(DWORD command, int binaryLength = 0)
{
    PacketHeader header;
    header.headIcon = 3;
    header.status = 128;
    header.macText = "001122AABBCC";
    header.binaryLength = binaryLength;
    header.packetNumber = 1200;
    header.userName = "alice";
    header.hostName = "PC-01";
    header.command = command;
    return header;
}

TEST(BuildDatagram, WritesTheHeaderAndStripsCarriageReturns)
{
    char buffer[kMaxPacketSize];
    const int length = BuildDatagram(buffer, OwnHeader(1), "a\r\nb", nullptr, 0);
    const std::string header = "1_qzh4_3#128#001122AABBCC#0#0#0#2.5a:1200:alice:PC-01:1:";
    // The returned length counts the closing NUL, hence the "\0" at the end of the expected bytes.
    EXPECT_EQ(std::string(buffer, length), header + "a\nb\0"s);

    PacketHeader blocked = OwnHeader(1);
    // The status is written as a signed number, so all bits set become -1, and the parser turns -1
    // back into 0xFFFFFFFF.
    blocked.status = 0xFFFFFFFF;
    // A null body leaves the header with an empty text behind it.
    BuildDatagram(buffer, blocked, nullptr, nullptr, 0);
    EXPECT_STREQ(buffer, "1_qzh4_3#-1#001122AABBCC#0#0#0#2.5a:1200:alice:PC-01:1:");
    EXPECT_EQ(Parse(std::string(buffer, std::strlen(buffer) + 1))->status, 0xFFFFFFFFu);
}

// Builds a datagram and parses it back as a receiver would.
std::unique_ptr<MsgPacket> RoundTrip(const PacketHeader& header, const void* body, const char* extension,
                                     int extensionLength, int* length = nullptr)
{
    char buffer[kMaxPacketSize];
    const int built = BuildDatagram(buffer, header, body, extension, extensionLength);
    EXPECT_LE(built, kMaxPacketSize);
    if (length != nullptr) *length = built;
    BOOL accepted = FALSE;
    // The program may build up to kMaxPacketSize bytes, but a receiver takes no more than
    // kMaxReceivedPacket, so the end is cut here as it would be on arrival.
    auto packet = Parse(std::string(buffer, std::min(built, kMaxReceivedPacket)), &accepted);
    EXPECT_TRUE(accepted);
    return packet;
}

TEST(BuildDatagram, BodiesAndExtensionsArriveWhereReadersLookForThem)
{
    const std::string record = Binary(616, 1);
    const std::string chunk = Binary(616, 2);
    const auto raw = RoundTrip(OwnHeader(IPMSG_FILEATTACHOPT | 0x60, 616), chunk.data(), record.data(), 616);
    // With the attach flag and a binary body, the raw extension starts two bytes behind the body's
    // 616 in the record, at 618. Without the flag, as in the next case, it is one byte: 5 + 1 = 6.
    EXPECT_EQ(raw->bodyLength, 618);
    EXPECT_EQ(raw->extensionLength, 616);
    EXPECT_EQ(std::string(raw->data, 616), chunk);
    EXPECT_EQ(std::string(raw->data + 618, 616), record);

    // An extension passed with length 0 is a text that ends at its NUL, so it arrives as a string
    // and extensionLength stays 0.
    const auto binaryText = RoundTrip(OwnHeader(0x60, 5), "ab\0cd", "more", 0);
    EXPECT_EQ(binaryText->bodyLength, 6);
    EXPECT_EQ(std::string(binaryText->data, 5), "ab\0cd"s);
    EXPECT_STREQ(binaryText->data + 6, "more");

    const auto text = RoundTrip(OwnHeader(0x20), "hello", "group", 0);
    EXPECT_EQ(text->bodyLength, 6);
    EXPECT_STREQ(text->data, "hello");
    EXPECT_STREQ(text->data + 6, "group");
    EXPECT_EQ(text->extensionLength, 0);

    // A plain header never has a raw extension: the bytes read as a text.
    const auto plain = Parse("1:1:u:h:" + std::to_string(IPMSG_FILEATTACHOPT | 0x20) + ":hi\0ext\0"s);
    // The attach flag alone is not enough: at level 0 the bytes behind the body are still read as
    // text.
    EXPECT_EQ(plain->extensionLength, 0);
    EXPECT_STREQ(plain->data + plain->bodyLength, "ext");
}

TEST(BuildDatagram, OversizedPartsAreCutNotOverrun)
{
    const std::string longText(20000, 'x');
    const std::string extension(1000, 'e');
    int length = 0;
    // The body gives way, not the extension: the 20000 letters are cut until the 1000 behind them
    // fit, which fills the datagram to kMaxPacketSize exactly.
    const auto cut = RoundTrip(OwnHeader(0x20), longText.c_str(), extension.c_str(), 0, &length);
    EXPECT_EQ(length, kMaxPacketSize);
    // The receiver reads one byte less than the program may build: the extension's NUL is lost, and
    // the extension still arrives whole behind the body.
    EXPECT_EQ(std::string(cut->data + cut->bodyLength), extension);
    EXPECT_EQ(cut->data[cut->bodyLength - 1], '\0');

    const std::string hugeRecord(kMaxPacketSize, 'r');
    char buffer[kMaxPacketSize];
    // This raw extension leaves 10 bytes, fewer than the header needs. A raw record cut short
    // would be useless to its reader, so it is dropped whole and the datagram ends with the body.
    length = BuildDatagram(buffer, OwnHeader(IPMSG_FILEATTACHOPT | 0x60), "body", hugeRecord.data(),
                           kMaxPacketSize - 10);
    EXPECT_EQ(std::string(buffer + length - 5, 5), "body\0"s);  // the extension was left out

    // Each LF becomes CR LF, so 9000 bytes would grow to 18000. The conversion stops at
    // kMaxReceivedPacket, and the record has one more byte for the NUL.
    const std::string expanding(9000, '\n');
    const auto expanded = Parse("1:1:u:h:32:" + expanding);
    EXPECT_EQ(expanded->bodyLength, kMaxReceivedPacket);
    EXPECT_EQ(expanded->data[kMaxReceivedPacket], '\0');
}

// The size counts the closing NUL and the returned length does not: "a\nb" with size 3 keeps two
// characters either way. Expanding does not look for a CR already in place, so "a\r\nb" gets a
// second one.
TEST(LineEnds, ConvertWithinTheTargetSize)
{
    struct Case {
        const char* source;
        int size;
        const char* stripped;
        const char* expanded;
    } const cases[] = {
        {"a\r\nb", 16, "a\nb", "a\r\r\nb"}, {"a\nb", 16, "a\nb", "a\r\nb"},
        {"a\nb", 3, "a\n", "a\r"},  // the CR of a pair that no longer fits ends the text
        {"ab\n", 4, "ab\n", "ab\r"},        {"", 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        char target[32];
        EXPECT_EQ(StripCarriageReturns(c.source, target, c.size), static_cast<int>(std::strlen(c.stripped)));
        EXPECT_STREQ(target, c.stripped);
        // The text is copied afresh because stripping has overwritten the target. Source and
        // target are then the same memory, so expanding must not overwrite characters it has yet
        // to read.
        std::strcpy(target, c.source);  // expanding in place
        EXPECT_EQ(ExpandLineFeeds(target, target, c.size), static_cast<int>(std::strlen(c.expanded)));
        EXPECT_STREQ(target, c.expanded);
    }
    char untouched = 'z';
    // With size 0 there is no room even for a NUL, so nothing may be written.
    EXPECT_EQ(ExpandLineFeeds("a", &untouched, 0), 0);
    EXPECT_EQ(untouched, 'z');
}

// The room includes the closing NUL. Room 1 gives an empty text, room 10 gives the nine characters
// "1_qzh4_3#", and a room of whole.size() loses just the last colon.
TEST(WritePacketHeader, CutsToTheRoomGiven)
{
    const std::string whole = "1_qzh4_3#128#001122AABBCC#0#0#0#2.5a:1200:alice:PC-01:32:";
    for (const int room : {1, 2, 10, static_cast<int>(whole.size()), static_cast<int>(whole.size()) + 1, 200}) {
        SCOPED_TRACE(room);
        // The filling shows a write past the room: the byte at text[room] must still be 'z'.
        char text[256];
        std::memset(text, 'z', sizeof text);
        const int length = WritePacketHeader(text, room, OwnHeader(32));
        const std::string expected = whole.substr(0, static_cast<std::size_t>(room - 1));
        EXPECT_EQ(length, static_cast<int>(expected.size()));
        EXPECT_EQ(std::string(text, static_cast<std::size_t>(length) + 1), expected + '\0');
        EXPECT_EQ(text[room], 'z');
    }
    // The command is written as a signed number too, so 0x80000000 comes out as -2147483648. That
    // value has no positive counterpart in an int, so it cannot be written by negating it first.
    PacketHeader extremes = OwnHeader(0x80000000);
    extremes.headIcon = INT_MIN;
    extremes.packetNumber = -7;
    char text[256];
    WritePacketHeader(text, sizeof text, extremes);
    EXPECT_STREQ(text, "1_qzh4_-2147483648#128#001122AABBCC#0#0#0#2.5a:-7:alice:PC-01:-2147483648:");
}

// After each datagram the engine clears only what parsing wrote, so the record must come out as a
// cleared one whatever the datagram was.
TEST(ReceivedPacketRecords, ARecordGivenBackIsClearedWhole)
{
    const std::string datagrams[] = {
        "1_qzh4_7#128#001122AABBCC#100#200#0#2.5a:100:" + std::string(80, 'u') + ":PC2:32:hello\0group\0"s,
        "1:1:u:h:32:" + std::string(9000, '\n'),  // doubles on the way in
        "1:1:u:h:32:" + std::string(16000, 'x') + "\0"s + std::string(300, 'e'),  // extension cut to the end
        "1_qzh4_0#0#AA#0#0#600#2.5a:1:u:h:" + std::to_string(IPMSG_FILEATTACHOPT | 0x60) + ":" + Binary(600, 3) +
            "\0"s + Binary(700, 4),
        "1_qzh4_0#0#AA#0#0#0#2.5a:1:u:h",  // refused after its header fields were read
    };
    const MsgPacket cleared{};
    ReceivedPacketRecords records;
    for (const std::string& datagram : datagrams) {
        SCOPED_TRACE(datagram.substr(0, 40));
        std::unique_ptr<MsgPacket> packet = records.Take();
        ASSERT_EQ(std::memcmp(packet.get(), &cleared, sizeof cleared), 0);
        // The result is ignored on purpose: a refused datagram may have filled some fields
        // already, and these must be cleared as well.
        ParseDatagram(*MakeDatagram(datagram.substr(0, kMaxReceivedPacket)), packet.get());
        // Kept to prove that the next Take returns this very record. A new one would be clear
        // anyway and would show nothing about the clearing.
        MsgPacket* const kept = packet.get();
        records.Give(std::move(packet));
        packet = records.Take();
        EXPECT_EQ(packet.get(), kept);
        EXPECT_EQ(std::memcmp(packet.get(), &cleared, sizeof cleared), 0);
        // Given back so that the next datagram meets a used record again.
        records.Give(std::move(packet));
    }
}

TEST(ReceivedPacketRecords, ANestedReceiveGetsARecordOfItsOwn)
{
    ReceivedPacketRecords records;
    std::unique_ptr<MsgPacket> outer = records.Take();
    std::unique_ptr<MsgPacket> nested = records.Take();
    ASSERT_NE(outer, nested);
    ASSERT_TRUE(ParseDatagram(*MakeDatagram("1:1:u:h:32:nested"), nested.get()));
    // The nested record is given back first, as when a receive inside another one ends, and so
    // takes the one place for a kept record.
    records.Give(std::move(nested));
    EXPECT_STREQ(outer->data, "");  // the outer record is untouched by the nested datagram
    // Only the address is compared later; the record itself is gone once it has been given back.
    MsgPacket* const outerRecord = outer.get();
    records.Give(std::move(outer));  // one record is kept; the other goes
    std::unique_ptr<MsgPacket> next = records.Take();
    EXPECT_NE(next.get(), outerRecord);
}

}  // namespace
