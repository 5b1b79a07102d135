/*
 * Tests the answers to peers' requests from end to end: a datagram is delivered as if it came from
 * the network, and the checks read what the engine sent back or did to its chat windows. Window
 * creation is replaced by fake endpoints kept per address, so offers and refreshes can be counted
 * without a user interface. The fixture lists one buddy and then drops what that setup sent, so a
 * test sees its own traffic alone. Tests that use other addresses depend on the engine to list the
 * asking host itself.
 */
#include "net/engine/peer_requests.h"

#include "common/string_helpers.h"
#include "net/packet_texts.h"

#include "support/engine_fixture.h"
#include "support/fake_chat_endpoint.h"

#include <map>

namespace {

constexpr const char* kPeer = "198.18.0.2";

class PeerRequestEngine : public RecordingEngine {
public:
    // The mode is recorded before the result is decided, so a test sees the attempt even when no
    // window can be had. With windows set to false the null result stands for a window that could
    // not be opened.
    ChatEndpoint* OpenChatWindow(BuddyRecord* buddy, ChatShowMode, ChatCreateMode create) override
    {
        opened.push_back(create);
        return windows ? &chats[buddy->address] : nullptr;
    }
    bool windows = true;
    // Keyed by the address in network byte order. Indexing creates a missing entry, so asking
    // about a host without a window gives a fresh endpoint, and map entries keep their place as
    // others are added, so pointers handed out stay valid.
    std::map<DWORD, FakeChatEndpoint> chats;
    std::vector<ChatCreateMode> opened;
};

class PeerRequestsTest : public EngineFixture<PeerRequestEngine> {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        MsgPacket packet = PacketFrom("peer", "PEERHOST", kPeer, 0x03, "");
        char mac[] = "AABBCCDDEEFF";
        engine->AddOrUpdateBuddy(&packet, 0x03, "小李", "研发部", 4, 0, 0, mac, 0, 0, "2.5a");
        buddy = engine->Hosts().FindByAddress(&packet);
        ASSERT_NE(buddy, nullptr);
        std::strcpy(buddy->peerGroup, " 研发部 ");
        manager->sent.clear();
    }

    // Delivers one request from kPeer and returns the packets sent because of it. Earlier traffic
    // is cleared first, and each reply must go back to the asking address and fit the receive
    // limit.
    std::vector<MsgPacket> Request(DWORD command, const std::string& body = "", const std::string& mac = "AABBCCDDEEFF")
    {
        manager->sent.clear();
        Deliver(Datagram(command, 4, mac, body), kPeer);
        std::vector<MsgPacket> sent;
        for (const auto& [datagram, packet] : TakeSent()) {
            EXPECT_EQ(datagram.address, inet_addr(kPeer));
            EXPECT_LE(datagram.bytes.size(), static_cast<std::size_t>(kMaxReceivedPacket));
            sent.push_back(packet);
        }
        return sent;
    }

    FakeChatEndpoint& Chat() { return engine->chats[inet_addr(kPeer)]; }

    BuddyRecord* buddy = nullptr;
};

// The chunk lengths are listed in sending order, and their number is also the number of datagrams
// expected.
struct ChunkCase {
    const char* name;
    int setting;
    std::size_t pictureSize;
    std::vector<int> chunkLengths;
};

TEST_F(PeerRequestsTest, PicturesGoBackAsChunksThatEachFitOneDatagram)
{
    // With 300 bytes and a setting of 128, two full chunks cover 256 bytes and 44 remain. The last
    // row expects exactly three chunks from 40000 bytes, which holds only while kMaxPictureChunk
    // is between 13334 and 19999.
    const ChunkCase cases[] = {
        {"a setting below 128 is replaced by 512", 127, 1024, {512, 512}},
        {"128 is used as it is", 128, 300, {128, 128, 44}},
        {"one byte more than two chunks makes a third of 1 byte", 512, 1025, {512, 512, 1}},
        {"a setting above 65536 is replaced by 512", 65537, 600, {512, 88}},
        {"65536 is held to what one datagram carries", 65536, 40000,
         {kMaxPictureChunk, kMaxPictureChunk, 40000 - 2 * kMaxPictureChunk}},
    };
    for (const ChunkCase& c : cases) {
        SCOPED_TRACE(c.name);
        settings.BmpUdpSendSize = c.setting;
        settings.UserCustomHeadPic.resize(c.pictureSize);
        // As 7 is odd, the byte pattern repeats only every 256 bytes, so a chunk copied from a few
        // bytes off does not compare equal.
        for (std::size_t i = 0; i < c.pictureSize; ++i)
            settings.UserCustomHeadPic[i] = static_cast<BYTE>(i * 7);
        const std::vector<MsgPacket> sent = Request(kCommandGetHeadPicture);
        ASSERT_EQ(sent.size(), c.chunkLengths.size());
        std::string id;
        long offset = 0;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            const MsgPacket& chunk = sent[i];
            EXPECT_EQ(chunk.command, IPMSG_FILEATTACHOPT | kCommandPictureChunk);
            const std::string header = PacketBodyText(chunk);
            const std::vector<std::string> fields = SplitString(header, "|", true, false);
            // Stops the test here, since the checks below index up to fields[9].
            ASSERT_EQ(fields.size(), 10u) << header;
            // No fixed id is expected; the first chunk's id is the one that the others must share.
            if (i == 0) id = fields[0];
            EXPECT_EQ(fields[0], id);
            // The second chunk of the 300-byte picture carries total 300, offset 128, 3 chunks,
            // number 2 and length 128: offsets count from 0, chunk numbers from 1.
            EXPECT_EQ(fields[1], std::to_string(c.pictureSize));
            EXPECT_EQ(fields[2], std::to_string(offset));
            EXPECT_EQ(fields[3], std::to_string(sent.size()));
            EXPECT_EQ(fields[4], std::to_string(i + 1));
            EXPECT_EQ(fields[5], std::to_string(c.chunkLengths[i]));
            EXPECT_EQ(fields[8], "1");  // head picture
            EXPECT_EQ(fields[9], "00000000#");
            // The picture bytes follow the text header at bodyLength. Their length must be right
            // before memcmp reads that many.
            ASSERT_EQ(chunk.extensionLength, c.chunkLengths[i]);
            EXPECT_EQ(std::memcmp(chunk.data + chunk.bodyLength, settings.UserCustomHeadPic.data() + offset,
                                  static_cast<std::size_t>(c.chunkLengths[i])),
                      0);
            offset += c.chunkLengths[i];
        }
    }
    // The personal picture is purpose 2; a picture that is not set gets no answer.
    settings.UserCustomPicture.assign(10, 1);
    // Ten bytes fit one chunk under the setting that the last case left behind.
    const std::vector<MsgPacket> sent = Request(kCommandGetPersonalPicture);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(SplitString(PacketBodyText(sent[0]), "|", true, false)[8], "2");
    settings.UserCustomPicture.clear();
    EXPECT_TRUE(Request(kCommandGetPersonalPicture).empty());
}

TEST_F(PeerRequestsTest, PersonalTextIsAnsweredAndStored)
{
    std::strcpy(settings.PersonSign, "今天很忙");
    const std::vector<MsgPacket> sent = Request(kCommandGetPersonalText);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, kCommandAnsPersonalText);
    EXPECT_EQ(PacketBodyText(sent[0]), "今天很忙");

    // The text is taken without a reply and cut from 1500 to 1023 characters, and the sender's
    // chat window is refreshed once.
    EXPECT_TRUE(Request(kCommandAnsPersonalText, std::string(1500, 'x')).empty());
    EXPECT_TRUE(buddy->personalTextPresent);
    EXPECT_EQ(std::string(buddy->personalText), std::string(1023, 'x'));
    EXPECT_EQ(Chat().refreshes, 1);
}

TEST_F(PeerRequestsTest, ARequestForTheProgramIsOfferedByTheSendersWindowElseAnsweredWhyNot)
{
    // Both texts are null where a window opens but nothing is offered. Each row has its own
    // address, so the limit on repeated requests from one host does not reach into the next row.
    const struct {
        const char* peer;
        DWORD command;
        bool window;
        const char* offered;  // the text of the window's offer, or null
        const char* answer;   // the start of the automatic plain message, or null
    } cases[] = {
        {"198.18.0.11", kCommandGetProgram, true, "[系统自动发送对方最新版本]", nullptr},
        // There is no system graphics library to offer here.
        {"198.18.0.12", kCommandGetGdiPlus, true, nullptr, nullptr},
        {"198.18.0.13", kCommandGetProgram, false, nullptr, "[系统自动回复]您目前无法下载对方的最新版本,原因是对方列表中还没有您."},
        {"198.18.0.14", kCommandGetGdiPlus, false, nullptr, "[系统自动回复]您目前无法下载对方的 GdiPlus.dll,原因是"},
    };
    int macIndex = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peer);
        engine->windows = c.window;
        engine->opened.clear();
        const std::string mac = "AABBCCDDEE0" + std::to_string(++macIndex);
        // The second request within the minute is not handled.
        for (int time = 0; time < 2; ++time) Deliver(Datagram(c.command, 4, mac), c.peer);
        // Holds the traffic of both deliveries, so one window and at most one offer or answer
        // below also show that the second request had no effect.
        const std::vector<std::pair<SentDatagram, MsgPacket>> sent = TakeSent();
        MsgPacket from = PacketFrom("peer", "PEERHOST", c.peer, 0, "");
        BuddyRecord* sender = engine->Hosts().FindByAddress(&from);
        ASSERT_NE(sender, nullptr);  // added silently
        EXPECT_EQ(engine->opened, std::vector<ChatCreateMode>{ChatCreateMode::kHidden});
        const std::vector<std::string>& offers = engine->chats[sender->address].programOffers;
        EXPECT_EQ(offers, c.offered != nullptr ? std::vector<std::string>{c.offered} : std::vector<std::string>{});
        // Rows without an answer leave here, because the checks below read sent[0].
        if (c.answer == nullptr) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first.address, inet_addr(c.peer));
        EXPECT_EQ(sent[0].second.command, kCommandSendMsg);
        const std::string text = PacketBodyText(sent[0].second);
        // rfind from position 0 tests for a prefix; the rest of the reason is left open.
        EXPECT_EQ(text.rfind(c.answer, 0), 0u) << text;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
    EXPECT_TRUE(engine->notices.empty());
}

TEST_F(PeerRequestsTest, AskingHostsTogetherGetOnlyAFewOffersAMinute)
{
    int offered = 0;
    for (int host = 1; host <= PeerRequests::kProgramOffersPerMinute + 5; ++host) {
        const std::string address = "198.18.1." + std::to_string(host);
        char mac[16];
        // Gives 12 hex digits that differ per host, such as AABBCCDD000A for host 10. Each host
        // asks once, so it is the limit shared by all hosts that stops the last five.
        std::snprintf(mac, sizeof mac, "AABBCCDD%04X", host);
        Deliver(Datagram(kCommandGetProgram, 4, mac), address.c_str());
        MsgPacket from = PacketFrom("peer", "PEERHOST", address.c_str(), 0, "");
        // The lookup allows for a host that was not listed; a listed one without an offer adds 0.
        if (const BuddyRecord* sender = engine->Hosts().FindByAddress(&from))
            offered += static_cast<int>(engine->chats[sender->address].programOffers.size());
    }
    EXPECT_EQ(offered, PeerRequests::kProgramOffersPerMinute);
    // Hosts beyond the limit get no explaining message either.
    EXPECT_TRUE(TakeSent().empty());
}

}  // namespace
