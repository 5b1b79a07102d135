/*
 * Checks which texts of a received packet are converted from UTF-8 to GBK, and for which hosts
 * that choice is remembered. Each step parses a datagram and passes it through one shared
 * encodings object, so a declaration in one step decides how later packets from the same address
 * are read. The order of the steps is therefore part of the test.
 */
#include "net/peer_text_encoding.h"

#include "net/packet_texts.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace std::string_literals;

// The bytes of a UTF-8 literal (narrow literals are GBK in this build).
std::string Utf8(const char8_t* text)
{
    // The result ends at the first zero byte, so the separators inside a datagram have to be
    // joined on outside this call.
    return reinterpret_cast<const char*>(text);
}

struct Received {
    std::unique_ptr<MsgPacket> packet = std::make_unique<MsgPacket>();
    bool parsed = false;
};

// Takes the address in host order and stores it in network order, as a socket would. Parsing comes
// first because the conversion works on the packet that parsing fills, and it needs the buffer as
// well.
Received Receive(PeerTextEncodings& encodings, const std::string& datagram, DWORD address)
{
    auto buffer = std::make_unique<RecvBuffer>();
    buffer->from.sin_addr.s_addr = htonl(address);
    buffer->from.sin_port = htons(2425);
    buffer->count = static_cast<int>(datagram.size());
    std::memcpy(buffer->data, datagram.data(), datagram.size());
    Received received;
    received.parsed = ParseDatagram(*buffer, received.packet.get());
    encodings.ToGbk(*buffer, received.packet.get());
    return received;
}

struct Step {
    const char* what;
    DWORD address;
    // Holds zero bytes between the body, the extension and later fields, so the literals need the
    // s suffix to keep their full length.
    std::string datagram;
    std::string user;  // expected, GBK
    std::string body;
    std::string extension;
};

// Each step runs after the ones before it against one remembered set of hosts.
TEST(PeerTextEncodings, DecodesTheTextsOfPeersThatDeclareUtf8)
{
    const DWORD iptux = 0xC6120002, plain = 0xC6120003, other = 0xC6120004;
    const std::string nick = Utf8(u8"小李研发"), group = Utf8(u8"研发部"), hello = Utf8(u8"你好");
    // The commands are decimal sums of a command and option bits: 288 is 0x100 + 0x20, 8388640 is
    // 0x800000 + 0x20 and 16777217 is 0x1000000 + 1. The first of the large bits covers one
    // packet, the second lasts for the host. The second step also expects a bare line feed to come
    // back as CR LF.
    const Step steps[] = {
        {"the encoding field behind the icon name declares it", iptux,
         "1:1:"s + Utf8(u8"小李") + ":box:1:" + nick + "\0"s + group + "\0icon.png\0utf-8\0"s,
         "小李", "小李研发", "研发部"},
        {"later texts of that host are decoded without any mark", iptux,
         "1:2:"s + Utf8(u8"小李") + ":box:288:" + hello + "\n" + hello + "\0"s, "小李", "你好\r\n你好", ""},
        {"a GBK peer is left alone", plain, "1:3:bob:pc:1:鲍勃\0研发部\0"s, "bob", "鲍勃", "研发部"},
        {"the UTF-8 bit of one packet", plain, "1:4:bob:pc:8388640:" + hello + "\0"s, "bob", "你好", ""},
        {"which is not remembered", plain, "1:5:bob:pc:32:鲍勃\0"s, "bob", "鲍勃", ""},
        {"the capability bit on presence is remembered", other, "1:6:eve:pc:16777217:" + nick + "\0"s, "eve",
         "小李研发", ""},
        {"text that is not UTF-8 stays as it came", other, "1:7:eve:pc:32:鲍勃\0"s, "eve", "鲍勃", ""},
        {"an entry without the declaration forgets it", iptux, "1:8:li:box:1:李\0\0"s, "li", "李", ""},
        {"and its texts stay GBK", iptux, "1:9:li:box:32:研发\0"s, "li", "研发", ""},
        {"the program's own peers are never decoded", other,
         "1_qzh4_0#0#001122334455#0#0#0#2.5a:10:eve:pc:32:" + hello + "\0"s, "eve", hello, ""},
    };
    PeerTextEncodings encodings;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const Received received = Receive(encodings, step.datagram, step.address);
        ASSERT_TRUE(received.parsed);
        EXPECT_EQ(std::string(received.packet->userName), step.user);
        EXPECT_EQ(PacketBodyText(*received.packet), step.body);
        EXPECT_EQ(PacketExtensionText(*received.packet), step.extension);
    }
}

}  // namespace
