// Group bodies as they travel: the three text forms read back from what peers may send, and the
// enciphering with the sender's member key through a real datagram.
#include "groups/group_packet.h"
#include "groups/group_wire.h"
#include "groups/group_test_peer.h"
#include "net/packet.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct MarkedCase {
    const char* text;
    PayloadEnd end;
    bool readable;
    DWORD id;
    const char* payload;
};

}  // namespace

TEST(GroupWire, MarkedBodiesAreReadOnlyWithTheMarkerAndANonZeroId)
{
    const MarkedCase cases[] = {
        {"QUNMSGMARK#0000002a#hello", PayloadEnd::kWhole, true, 0x2a, "hello"},
        {"QUNMSGMARK#0000002a#", PayloadEnd::kWhole, true, 0x2a, ""},
        {"QUNMSGMARK#0000002a", PayloadEnd::kWhole, true, 0x2a, ""},
        // A message keeps every '#' after the second; a departure text ends at its first.
        {"QUNMSGMARK#0000002a#a#b#c", PayloadEnd::kWhole, true, 0x2a, "a#b#c"},
        {"QUNMSGMARK#0000002a#left#rest", PayloadEnd::kAtHash, true, 0x2a, "left"},
        {"QUNMSGMARK#2az#x", PayloadEnd::kWhole, true, 0x2a, "x"},
        {"QUNMSGMARK#00000000#x", PayloadEnd::kWhole, false, 0, ""},
        {"QUNMSGMARK##x", PayloadEnd::kWhole, false, 0, ""},
        {"QUNMSGMARK#zz#x", PayloadEnd::kWhole, false, 0, ""},
        {"QUNMSGMARX#0000002a#x", PayloadEnd::kWhole, false, 0, ""},
        {"qunmsgmark#0000002a#x", PayloadEnd::kWhole, false, 0, ""},
        {"QUNMSGMARK", PayloadEnd::kWhole, false, 0, ""},
        {"", PayloadEnd::kWhole, false, 0, ""},
        {"#0000002a#x", PayloadEnd::kWhole, false, 0, ""},
    };
    for (const MarkedCase& c : cases) {
        MarkedBody body;
        EXPECT_EQ(ReadMarkedBody(c.text, c.end, &body) != FALSE, c.readable) << c.text;
        if (!c.readable) continue;
        EXPECT_EQ(body.groupId, c.id) << c.text;
        EXPECT_EQ(body.payload, c.payload) << c.text;
    }
    EXPECT_EQ(FormatMarkedBody(0x2a, "hi#there"), "QUNMSGMARK#0000002a#hi#there");
}

TEST(GroupWire, ShortBodiesAndIdListsAreReadPieceByPiece)
{
    DWORD id = 0;
    EXPECT_EQ(FormatShortBody(0xdeadbeef), "deadbeef|#");
    EXPECT_TRUE(ReadShortBody("deadbeef|#", &id));
    EXPECT_EQ(id, 0xdeadbeefu);
    EXPECT_TRUE(ReadShortBody("##  0000002a |x|#junk", &id));
    EXPECT_EQ(id, 0x2au);
    EXPECT_TRUE(ReadShortBody("123456789abc|#", &id));
    EXPECT_EQ(id, 0xFFFFFFFFu);  // held to 32 bits, as the reader of a too long number gives it
    for (const char* empty : {"", "#", "###"})
        EXPECT_FALSE(ReadShortBody(empty, &id)) << empty;

    GroupIdList list;
    EXPECT_EQ(list.Text(), "QUNMSGMARK#");
    list.Append(0x2a);
    list.Append(0xdeadbeef);
    std::vector<DWORD> ids;
    ASSERT_TRUE(ReadIdList(list.Text(), &ids));
    EXPECT_EQ(ids, (std::vector<DWORD>{0x2a, 0xdeadbeef}));
    // Pieces of 7 or 9 characters and empty ones are skipped; blanks are trimmed.
    ASSERT_TRUE(ReadIdList("QUNMSGMARK#0000001#000000002#  0000002b #", &ids));
    EXPECT_EQ(ids, (std::vector<DWORD>{0x2b}));
    ASSERT_TRUE(ReadIdList("QUNMSGMARK##0000002b", &ids));
    EXPECT_EQ(ids, (std::vector<DWORD>{0x2b}));
    // A list without groups is one piece, ignored as a whole, as is a wrong marker.
    EXPECT_FALSE(ReadIdList("QUNMSGMARK#", &ids));
    EXPECT_FALSE(ReadIdList("QUNMSGMARKS#0000002a#", &ids));
    EXPECT_FALSE(ReadIdList("", &ids));
}

TEST(GroupWire, AnIdListStopsGrowingBelowTheTextRoom)
{
    GroupIdList list;
    int taken = 0;
    for (DWORD id = 1; id < 3000; ++id) taken += list.Append(id) ? 1 : 0;
    EXPECT_LT(list.Text().size(), static_cast<std::size_t>(kGroupTextRoom));
    EXPECT_EQ(taken, (kGroupTextRoom - 1 - 11) / 9);
}

TEST(GroupWire, BodiesTravelEncipheredWithTheSendersMemberKeyAndTheRecordPlain)
{
    PeerManager peer("AABBCCDDEE01", "198.18.0.7");
    RecordingMsgManager local;
    GroupRecord record;
    record.id = 0x2a;
    std::strcpy(record.name, "研发群");

    // The marked body with an empty payload: 20 characters and the NUL give 24 enciphered bytes.
    GroupPacket(peer, 0xc9, FormatMarkedBody(0x2a, ""), &record).SendToHost(0, 0);
    std::unique_ptr<MsgPacket> packet = peer.LastAsReceived();
    EXPECT_EQ(packet->command, 0x2000c9u);
    EXPECT_EQ(packet->bodyLength, 24 + 2);
    EXPECT_EQ(std::string(packet->data, 10).find("QUNMSGMARK"), std::string::npos);
    std::string plain;
    ASSERT_TRUE(DecipherGroupBody(local, *packet, &plain));
    EXPECT_EQ(plain, "QUNMSGMARK#0000002a#");
    GroupRecord received;
    ASSERT_TRUE(ReadAttachedRecord(*packet, &received));
    EXPECT_EQ(std::memcmp(&received, &record, sizeof record), 0);

    // 23 characters and the NUL fill three blocks exactly; the padding makes a fourth.
    GroupPacket(peer, 0x23, FormatMarkedBody(0x2a, "abc")).SendToHost(0, 0);
    packet = peer.LastAsReceived();
    EXPECT_EQ(packet->bodyLength, 32 + 1);
    ASSERT_TRUE(DecipherGroupBody(local, *packet, &plain));
    EXPECT_EQ(plain, "QUNMSGMARK#0000002a#abc");
    EXPECT_FALSE(ReadAttachedRecord(*packet, &received));

    // Another member key does not decipher it.
    std::strcpy(packet->macText, "AABBCCDDEE02");
    EXPECT_FALSE(DecipherGroupBody(local, *packet, &plain));
    packet->macText[0] = '\0';
    EXPECT_FALSE(DecipherGroupBody(local, *packet, &plain));
}

TEST(GroupWire, DamagedAndOversizedBodiesAreRefused)
{
    PeerManager peer("AABBCCDDEE01", "198.18.0.7");
    RecordingMsgManager local;
    std::string plain;

    GroupPacket(peer, 0x23, FormatMarkedBody(0x2a, std::string(100, 'x'))).SendToHost(0, 0);
    const std::string whole = peer.sent.back().bytes;
    // Cut inside the cipher text: the header still promises the full binary length.
    for (std::size_t cut : {whole.size() - 9, whole.size() - 60, whole.size() - 100}) {
        peer.sent.back().bytes = whole.substr(0, cut);
        std::unique_ptr<MsgPacket> packet = peer.LastAsReceived();
        EXPECT_FALSE(DecipherGroupBody(local, *packet, &plain)) << cut;
    }

    // A record of another width than 616 bytes is not a record.
    GroupRecord record;
    record.id = 0x2a;
    GroupPacket(peer, 0xc9, FormatMarkedBody(0x2a, ""), &record).SendToHost(0, 0);
    peer.sent.back().bytes.pop_back();
    GroupRecord received;
    EXPECT_FALSE(ReadAttachedRecord(*peer.LastAsReceived(), &received));

    // A plain text that does not fit the cipher room is not sent at all.
    const GroupPacket tooLong(peer, 0x23, std::string(kGroupTextRoom, 'x'));
    EXPECT_FALSE(tooLong.IsReady());
    const std::size_t before = peer.sent.size();
    tooLong.SendToMulticast();
    EXPECT_EQ(peer.sent.size(), before);
}
