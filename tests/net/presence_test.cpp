/*
 * Checks how the engine announces itself, answers other hosts and exchanges host lists, by calling
 * its handlers with built packets and comparing the datagrams they send, in order. TakeSent
 * empties the record, so each comparison covers only what was sent since the one before. Rules
 * that depend on time run under a clock override. A host-list exchange goes through 0x18
 * (broadcast), 0x11 (offer), 0x12 (request) and 0x13 (list), and the tests play either side of it.
 * The last broadcast time links the steps: an offer or a list is taken up only while it is not
 * zero.
 */
#include "net/engine/host_list_peers.h"
#include "net/engine/host_list_text.h"
#include "net/engine/presence_texts.h"
#include "platform/clock.h"
#include "platform/net_interfaces.h"
#include "support/engine_fixture.h"

#include <algorithm>

namespace {

constexpr DWORD kBroadcast = 0xFFFFFFFF;

// One expected datagram. The body is the text up to the first zero byte, so an extension behind it
// is not compared.
struct Expected {
    const char* to;
    DWORD command;
    std::string body;
};

// Compares count, order, destination, command and body. A wrong count ends this helper, not the
// test that called it.
void ExpectSent(const std::vector<std::pair<SentDatagram, MsgPacket>>& sent,
                const std::vector<Expected>& expected)
{
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const auto& [datagram, packet] = sent[i];
        in_addr to{};
        to.s_addr = datagram.address;
        // inet_ntoa returns a shared buffer that its next call overwrites, so the text is compared
        // at once.
        EXPECT_STREQ(inet_ntoa(to), expected[i].to) << "datagram " << i;
        EXPECT_EQ(packet.command, expected[i].command) << "datagram " << i;
        EXPECT_EQ(std::string(packet.data), expected[i].body) << "datagram " << i;
    }
}

}  // namespace

TEST_F(EngineTest, EntryBroadcastReachesEveryListAndRepeatsForPlainClients)
{
    const std::string me = engine->GetOwnNickname();  // the nickname that entries carry
    settings.IPMsgCompatible = 0;
    // The second node has address 0 and is expected to receive nothing.
    settings.broadcastNodes = {{"198.18.9.9", inet_addr("198.18.9.9")}, {"unresolved", 0}};
    settings.dialUpHosts = {{inet_addr("198.18.7.7"), htons(2500)}};
    engine->BroadcastCommand(0x01);
    const auto sent = TakeSent();
    // Two rounds of five datagrams. In each, an empty 0x00 goes to the node and the broadcast
    // address before the entry does, while the dial-up host gets the entry alone. The second round
    // repeats this with 0x2000002.
    ExpectSent(sent, {{"198.18.9.9", 0x00, ""},
                      {"255.255.255.255", 0x00, ""},
                      {"255.255.255.255", 0x01, me},
                      {"198.18.9.9", 0x01, me},
                      {"198.18.7.7", 0x01, me},
                      {"198.18.9.9", 0x00, ""},
                      {"255.255.255.255", 0x00, ""},
                      {"255.255.255.255", 0x2000002, me},
                      {"198.18.9.9", 0x2000002, me},
                      {"198.18.7.7", 0x2000002, me}});
    // Broadcasts go to port 2425, whereas a dial-up host is reached at the port stored with it,
    // here 2500.
    EXPECT_EQ(sent[2].first.port, htons(2425));
    EXPECT_EQ(sent[4].first.port, htons(2500));
    // The group name travels as the extension.
    EXPECT_STREQ(sent[2].second.data + sent[2].second.bodyLength, "研发部");

    // Compatible with plain clients: no second round; the exit goes once per call.
    settings.IPMsgCompatible = 1;
    // With both lists empty only the broadcast address is left as a destination.
    settings.broadcastNodes.clear();
    settings.dialUpHosts.clear();
    engine->BroadcastCommand(0x01);
    ExpectSent(TakeSent(), {{"255.255.255.255", 0x00, ""}, {"255.255.255.255", 0x01, me}});
    engine->BroadcastCommand(0x02);
    ExpectSent(TakeSent(), {{"255.255.255.255", 0x00, ""}, {"255.255.255.255", 0x02, me}});
}

TEST_F(EngineTest, InvisibleEntryHidesFromPlainClientsAndTellsTheVisibleGroups)
{
    const std::string me = engine->GetOwnNickname();  // the nickname that entries carry
    // 0x40 is the invisible bit. No group is set to stay visible yet, so this first broadcast
    // sends no visibility list.
    settings.StatusValue |= 0x40;
    engine->BroadcastCommand(0x01);
    ExpectSent(TakeSent(), {{"255.255.255.255", 0x00, ""},
                            {"255.255.255.255", 0x01, me},
                            {"255.255.255.255", 0x00, ""},
                            {"255.255.255.255", 0x2000002, me}});

    settings.MemberGroups.resize(2);
    std::strcpy(settings.MemberGroups[1].name, "朋友");
    settings.MemberGroups[1].stayVisible = 1;
    // The identity is resolved in steps: AABBCCDDEE01 belongs to group 朋友, that name maps to index
    // 1, and MemberGroups[1] stays visible, so the identity goes on the list.
    settings.groupNameIndex = {{"朋友", "1"}};
    settings.memoGroupNames = {{"AABBCCDDEE01", "朋友"}};
    settings.dialUpHosts = {{inet_addr("198.18.7.7"), htons(2500)}};
    engine->BroadcastCommand(0x01);
    // Nickname, group name and identities are separated by @##~@, and the identity is closed by #.
    const char* list = "小张@##~@研发部@##~@AABBCCDDEE01#";
    // The list follows after both entry rounds and goes out twice to each destination.
    ExpectSent(TakeSent(), {{"255.255.255.255", 0x00, ""},
                            {"255.255.255.255", 0x01, me},
                            {"198.18.7.7", 0x01, me},
                            {"255.255.255.255", 0x00, ""},
                            {"255.255.255.255", 0x2000002, me},
                            {"198.18.7.7", 0x2000002, me},
                            {"255.255.255.255", 0x75, list},
                            {"198.18.7.7", 0x75, list},
                            {"255.255.255.255", 0x75, list},
                            {"198.18.7.7", 0x75, list}});
}

TEST_F(EngineTest, BroadcastEntryIsSpacedAndAsksForListsInListMode)
{
    const std::string me = engine->GetOwnNickname();  // the nickname that entries carry
    ClockOverride clock(1000, 1'700'000'000);
    settings.IPMsgCompatible = 1;
    // The spacing is set in milliseconds while the broadcast time is kept in whole seconds, so
    // 3000 means 3 seconds.
    settings.LISTGETMSEC_STR = 3000;
    engine->BroadcastEntry();
    EXPECT_EQ(engine->LastBroadcastTime(), 1'700'000'000u);
    // An empty 0x00 and the entry; the setting for plain clients leaves out the second round.
    EXPECT_EQ(TakeSent().size(), 2u);
    clock.SetLocalUnixSeconds(1'700'000'002);
    engine->BroadcastEntry();  // within 3 seconds: nothing
    EXPECT_TRUE(TakeSent().empty());

    // Exactly 3 seconds after the last broadcast is enough. In list mode 0x18 then takes the place
    // of 0x01 and the list timer is set.
    clock.SetLocalUnixSeconds(1'700'000'003);
    settings.LISTGET_STR = 1;
    engine->BroadcastEntry();
    ExpectSent(TakeSent(), {{"255.255.255.255", 0x00, ""}, {"255.255.255.255", 0x18, me}});
    EXPECT_EQ(engine->ListTimer(), 0x104);
}

TEST_F(EngineTest, EntriesAreAnsweredTogetherWhenTheAnswerTimerFires)
{
    const std::string me = engine->GetOwnNickname();  // the nickname that entries carry
    MsgPacket first = PacketFrom("bob", "PC2", "198.18.0.2", 0x01, "小王", "测试部", "AABBCCDDEE02");
    MsgPacket second = PacketFrom("carol", "PC3", "198.18.0.3", 0x01, "小李", "", "AABBCCDDEE03");
    // Both hosts are listed at once, but their answers wait in the pool's pending list until the
    // timer fires.
    engine->OnBrEntry(&first);
    engine->OnBrEntry(&second);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(engine->AnswerTimer(), 1);
    EXPECT_EQ(engine->Hosts().GetCount(), 2);

    // Called directly in place of the timer. It answers in order of arrival and leaves the pending
    // list empty.
    engine->SendDelayedAnswers();
    const auto sent = TakeSent();
    ExpectSent(sent, {{"198.18.0.2", 0x03, me}, {"198.18.0.3", 0x03, me}});
    EXPECT_STREQ(sent[0].second.data + sent[0].second.bodyLength, "研发部");
    EXPECT_EQ(pool.Take(CNodePool::kPendingList), nullptr);

    // With every node pending, an entry is answered at once.
    std::vector<AddressNode*> taken;
    // Takes every free node to imitate a pool in full use. The count also shows that the two nodes
    // used above were given back.
    while (AddressNode* node = pool.Take(CNodePool::kFreeList))
        taken.push_back(node);
    EXPECT_EQ(taken.size(), std::size_t(kAnswerPoolNodes));
    MsgPacket third = PacketFrom("dave", "PC4", "198.18.0.4", 0x01, "小赵", "");
    engine->OnBrEntry(&third);
    ExpectSent(TakeSent(), {{"198.18.0.4", 0x03, me}});
    // The nodes were only borrowed, so they go back to the free list they came from.
    for (AddressNode* node : taken)
        pool.Put(CNodePool::kFreeList, node);
}

TEST_F(EngineTest, InformationRequestsGetTheirExactAnswers)
{
    MsgPacket info = PacketFrom("bob", "PC2", "198.18.0.2", 0x40, "");
    engine->OnGetInfo(&info);
    // The body is compared exactly, including its two trailing spaces.
    ExpectSent(TakeSent(), {{"198.18.0.2", 0x41, "Win32  "}});

    MsgPacket absence = PacketFrom("bob", "PC2", "198.18.0.2", 0x50, "");
    engine->OnGetAbsenceInfo(&absence);
    ExpectSent(TakeSent(), {{"198.18.0.2", 0x51, "无离开模式"}});
    // With absence off the answer was a fixed text. Once it is on, AbsenceIndex selects the mode
    // whose text is sent.
    settings.ABSENCECHECK_STR = 1;
    settings.AbsenceIndex = 0;
    std::strcpy(settings.AbsenceModes[0].text, "我正在开会");
    engine->OnGetAbsenceInfo(&absence);
    ExpectSent(TakeSent(), {{"198.18.0.2", 0x51, "我正在开会"}});
}

TEST_F(EngineTest, AbsenceAnnouncementUpdatesTheSender)
{
    MsgPacket entry = PacketFrom("bob", "PC2", "198.18.0.2", 0x03, "小王", "测试部");
    engine->OnAnsEntry(&entry);
    // 0x104 is command 0x04 with option 0x100. It comes from an address already listed, so that
    // record gets the new name and option bits, and no second one is added.
    MsgPacket absent = PacketFrom("bob", "PC2", "198.18.0.2", 0x104, "小王[开会]", "测试部");
    engine->OnAnsEntry(&absent);
    ASSERT_EQ(engine->Hosts().GetCount(), 1);
    const BuddyRecord* bob = engine->Hosts().GetAt(0);
    EXPECT_EQ(bob->optionBits, 0x100u);
    EXPECT_STREQ(bob->displayName, "小王[开会]");
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(EngineTest, AGroupVisibilityListShowsItsSenderOnlyToTheIdentitiesOnIt)
{
    // Sets the identity and address that the engine takes as its own, against which the lists
    // below are matched.
    std::strcpy(manager->m_macText, "AABBCCDDEE00");
    manager->m_localAddress = inet_addr("198.18.0.1");
    const std::string longName = std::string(48, 'n') + "张三";  // 52 bytes: the first 49 would split 张
    // A null sender stands for the local address: that row is refused although the list names the
    // local identity. The third row is accepted because the identity only has to occur somewhere
    // in an entry.
    const struct {
        const char* name;
        const char* from;
        std::string body;
        bool shown;
    } cases[] = {
        {"a list without the local identity", "198.18.0.3", "小王@##~@测试部@##~@AABBCCDDEE01#", false},
        {"the local user's own broadcast", nullptr, "我@##~@研发部@##~@AABBCCDDEE00#", false},
        {"the identity inside a longer entry", "198.18.0.4", "小王@##~@测试部@##~@XXAABBCCDDEE00YY#", true},
        {"a long nickname is cut to whole characters", "198.18.0.5", longName + "@##~@" + longName + "@##~@AABBCCDDEE00#",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MsgPacket list =
            PacketFrom("wang", "PC3", c.from != nullptr ? c.from : "198.18.0.1", kCommandVisibilityList, c.body.c_str());
        engine->CMsgEngine::OnVisibilityList(&list);  // the recording engine only records the hand-over
        // Buddies from earlier rows stay listed, so the lookup goes by this row's own address.
        const BuddyRecord* buddy = engine->Hosts().GetCount() > 0 ? engine->Hosts().FindByAddress(&list) : nullptr;
        ASSERT_EQ(buddy != nullptr, c.shown);
        if (buddy == nullptr) continue;
        // The long name is 48 single bytes followed by two-byte characters. A cut at 49 would
        // leave half of one, so 48 are expected.
        const std::string expected = c.body.rfind("小王", 0) == 0 ? "小王" : std::string(48, 'n');
        EXPECT_EQ(buddy->displayName, expected);
    }
}

TEST_F(EngineTest, MessagePresenceSteps)
{
    // Starting conditions and the commands expected in reply, in order; an empty list means that
    // nothing may be sent.
    struct Case {
        DWORD command;
        BOOL listed;
        BOOL absent;
        DWORD status;
        std::vector<DWORD> answers;
    };
    // Command 0x20 with option bits: 0x100 asks for the receipt 0x21, 0x400 marks a broadcast and
    // 0x2000 an automatic reply. With 0x80000 an unlisted sender gets the receipt but no entry.
    // Status 0xC0 is 0x80 plus the invisible bit 0x40.
    const Case cases[] = {
        {0x20, TRUE, FALSE, 0x80, {}},
        {0x120, TRUE, FALSE, 0x80, {0x21}},
        {0x120, FALSE, FALSE, 0x80, {0x01, 0x21}},  // the receipt once the message was taken
        {0x80120, FALSE, FALSE, 0x80, {0x21}},
        {0x120, FALSE, FALSE, 0xC0, {0x21}},        // invisible: no entry
        {0x520, FALSE, TRUE, 0x80, {}},             // broadcast message: nothing at all
        {0x2120, FALSE, TRUE, 0x80, {}},            // an automatic reply: nothing either
        {0x120, TRUE, TRUE, 0x80, {0x2020, 0x21}},  // absent with auto reply
        {0x8000120, TRUE, TRUE, 0x80, {0x21}},      // sent by the program itself: no auto reply
    };
    settings.AutoReply = 1;
    settings.StrReply = "稍后回复";
    for (const Case& c : cases) {
        // Rows share one engine, so the list is emptied to make each sender unknown unless its row
        // lists it.
        engine->DeleteAllBuddies();
        if (c.listed) {
            MsgPacket entry = PacketFrom("bob", "PC2", "198.18.0.2", 0x03, "小王", "");
            // This must send nothing itself, as anything it sent would be counted among the
            // answers below.
            engine->OnAnsEntry(&entry);
        }
        settings.ABSENCECHECK_STR = c.absent;
        settings.StatusValue = c.status;
        engine->received.clear();
        MsgPacket message = PacketFrom("bob", "PC2", "198.18.0.2", c.command, "hello");
        // A receipt has to name the message it confirms, so this number is expected as its body.
        message.packetNumber = 4711;
        engine->OnSendMsg(&message);
        std::vector<DWORD> answers;
        for (const auto& [datagram, packet] : TakeSent()) {
            // Keeps the low 16 bits, which hold the command and the 0x2000 of an automatic reply,
            // and drops the higher options.
            answers.push_back(packet.command & 0xFFFF);
            if (packet.command == 0x21) {
                EXPECT_STREQ(packet.data, "4711");
            }
            if (packet.command == 0x2020) {
                EXPECT_STREQ(packet.data, "稍后回复");
            }
        }
        EXPECT_EQ(answers, c.answers) << std::hex << c.command;
        EXPECT_EQ(engine->received, std::vector<DWORD>{c.command});  // the message goes on in any case
    }
}

// The host-list exchange as seen by the side that broadcast 0x18.
class HostListTest : public EngineTest {
protected:
    // The host at dotted offered its list and was asked for it; the exchange is open.
    void AskForList(const char* dotted)
    {
        // Any value but zero will do: it says that an own broadcast is waiting for offers, without
        // which the offer below would be ignored.
        engine->SetLastBroadcastTime(12345);
        MsgPacket ok = PacketFrom("peer", "PCP", dotted, 0x11, "");
        engine->OnOkGetList(&ok);
        // Drops the 0x12 request, so that tests see only what follows it.
        TakeSent();
    }
    // The addresses this side sent its entry to since the last look; the rest is dropped.
    std::vector<std::string> EntriesSent()
    {
        std::vector<std::string> addresses;
        for (const auto& [datagram, packet] : TakeSent()) {
            in_addr to{};
            to.s_addr = datagram.address;
            // The low byte is the command; the options above it are ignored.
            if ((packet.command & 0xFF) == 0x01) addresses.push_back(inet_ntoa(to));
        }
        return addresses;
    }
    // A one-line answer from dotted naming a host.
    MsgPacket AnswerNaming(const char* from, const char* user, const char* host, const char* address,
                           const char* display, DWORD options = 0)
    {
        // Two numbers padded to five characters come first: where the rest continues, with 0 for a
        // complete list, and how many hosts are named. Seven fields per host follow, each ended by
        // \a: user, host, options, address, port, nickname and group, with \b in the group's place
        // here. The port 30985 is 0x7909, which is 2425 (0x0979) with its bytes swapped.
        const std::string body = "    0\a    1\a" + std::string(user) + "\a" + host + "\a" +
                                 std::to_string(options) + "\a" + address + "\a30985\a" + display +
                                 "\a\b\a";
        return PacketFrom("peer", "PCP", from, 0x13, body.c_str());
    }
};

TEST_F(HostListTest, HostListExchangeRoundTrip)
{
    const char* peers[][3] = {
        {"alice", "PC1", "198.18.0.11"}, {"bob", "PC2", "198.18.0.12"}, {"carol", "PC3", "198.18.0.13"}};
    for (const auto& peer : peers) {
        // 0x200003 is command 0x03 with option 0x200000. The option alone is kept and returns in
        // the list as 2097152.
        MsgPacket entry = PacketFrom(peer[0], peer[1], peer[2], 0x200003, peer[0], "组");
        engine->OnAnsEntry(&entry);
    }
    // zed was offered the list, as its broadcast 0x18 asked.
    MsgPacket offer = PacketFrom("zed", "PCZ", "198.18.0.99", 0x18, "");
    engine->OnBrIsGetList(&offer);
    ExpectSent(TakeSent(), {{"198.18.0.99", 0x11, ""}});
    // An empty body asks for the list from its start; a request for the rest carries a number.
    MsgPacket request = PacketFrom("zed", "PCZ", "198.18.0.99", 0x12, "");
    engine->OnGetList(&request);
    auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first.address, inet_addr("198.18.0.99"));
    EXPECT_EQ(sent[0].second.command, 0x13u);
    const std::string body = sent[0].second.data;
    EXPECT_EQ(body,
              "    0\a    3\a"
              "alice\aPC1\a2097152\a198.18.0.11\a30985\aalice\a组\a"
              "bob\aPC2\a2097152\a198.18.0.12\a30985\abob\a组\a"
              "carol\aPC3\a2097152\a198.18.0.13\a30985\acarol\a组\a");

    // Another host reads that answer: only while its own entry broadcast is recent. The hosts named are
    // asked themselves, and listed as they answer.
    MsgPacket answer = ParseSent(sent[0].first, inet_addr("198.18.0.50"), htons(2425));
    engine->DeleteAllBuddies();
    AskForList("198.18.0.50");
    // Undoes the time that AskForList recorded, so the list is ignored although its sender was
    // asked.
    engine->SetLastBroadcastTime(0);
    engine->OnAnsList(&answer);
    EXPECT_TRUE(TakeSent().empty());
    engine->SetLastBroadcastTime(12345);
    engine->OnAnsList(&answer);
    // Being named in a list makes nobody a buddy. Each named host is sent an entry and is listed
    // when it answers, as bob does below.
    EXPECT_EQ(engine->Hosts().GetCount(), 0);
    // A complete list resets the time to 0, which ends the exchange.
    EXPECT_EQ(engine->LastBroadcastTime(), 0u);
    EXPECT_EQ(EntriesSent(), (std::vector<std::string>{"198.18.0.11", "198.18.0.12", "198.18.0.13"}));
    MsgPacket bobAnswers = PacketFrom("bob", "PC2", "198.18.0.12", 0x200003, "bob", "组", "AABBCCDDEE12");
    engine->OnAnsEntry(&bobAnswers);
    ASSERT_EQ(engine->Hosts().GetCount(), 1);
    EXPECT_STREQ(engine->Hosts().GetAt(0)->peerGroup, "组");

    // A partial answer asks the same host for the rest.
    AskForList("198.18.0.99");
    MsgPacket partial =
        PacketFrom("zed", "PCZ", "198.18.0.99", 0x13, "  100\a    2\ax\aPCX\a0\a198.18.0.21\a30985\ax\a\b\a");
    engine->OnAnsList(&partial);
    const auto rest = TakeSent();
    ASSERT_EQ(rest.size(), 2u);  // the named host's entry, then the request
    EXPECT_EQ(rest[1].first.address, inet_addr("198.18.0.99"));
    EXPECT_EQ(rest[1].second.command, 0x12u);
    // The list gave 100 as its continuation and the request returns 99, one less.
    EXPECT_STREQ(rest[1].second.data, "99");
    // A partial answer leaves the list timer set for the remainder.
    EXPECT_EQ(engine->ListTimer(), 0x105);
}

TEST_F(EngineTest, ListOffersAreServedOnlyAfterTheOwnBroadcastAged)
{
    ClockOverride clock(1000, 1'700'000'000);
    settings.LISTGETMSEC_STR = 3000;
    MsgPacket offer = PacketFrom("bob", "PC2", "198.18.0.2", 0x18, "小王");
    // An age of exactly 3 seconds is still too recent; the offer goes out from 4 seconds on.
    engine->SetLastBroadcastTime(1'700'000'000 - 3);
    engine->OnBrIsGetList(&offer);
    EXPECT_TRUE(TakeSent().empty());
    engine->SetLastBroadcastTime(1'700'000'000 - 4);
    engine->OnBrIsGetList(&offer);
    ExpectSent(TakeSent(), {{"198.18.0.2", 0x11, ""}});
    settings.LISTGET_STR = 1;  // in list mode only a retried offer
    clock.AdvanceMs(HostListPeers::kPeriodSeconds * 1000);  // one offer per host and period
    engine->OnBrIsGetList(&offer);
    EXPECT_TRUE(TakeSent().empty());
    // 0x4000 marks the retry. It is served within the same period, so the offer refused just
    // before did not use up the host's turn.
    offer.command |= 0x4000;
    engine->OnBrIsGetList(&offer);
    ExpectSent(TakeSent(), {{"198.18.0.2", 0x11, ""}});

    MsgPacket ok = PacketFrom("bob", "PC2", "198.18.0.2", 0x11, "");
    // Zero means that no own broadcast is open, so an offered list is not asked for.
    engine->SetLastBroadcastTime(0);
    engine->OnOkGetList(&ok);
    EXPECT_TRUE(TakeSent().empty());
    engine->SetLastBroadcastTime(5);
    engine->OnOkGetList(&ok);
    ExpectSent(TakeSent(), {{"198.18.0.2", 0x12, ""}});
}

TEST_F(HostListTest, AListIsServedOncePerOfferAndOnlyAfterOne)
{
    ClockOverride clock(1000, 1'700'000'000);
    // Lists one buddy, to show that being known does not replace an offer.
    MsgPacket known = PacketFrom("alice", "PC1", "198.18.0.11", 0x03, "alice");
    engine->OnAnsEntry(&known);
    struct Case {
        const char* what;
        const char* from;
        int offers;  // 0x18 sent before the requests, a second apart
        int secondsLater;
        int requests;
        int answered;
    } const cases[] = {
        {"never offered", "198.18.0.66", 0, 0, 3, 0},
        {"a known buddy, never offered", "198.18.0.11", 0, 0, 3, 0},
        {"offered: one answer however often asked", "198.18.0.67", 1, 0, 30, 1},
        {"offered too long ago", "198.18.0.68", 1, 11, 3, 0},
        {"offered twice within the period: still one list", "198.18.0.69", 2, 0, 30, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Makes the own broadcast look long past, so offers are limited only by the period.
        engine->SetLastBroadcastTime(0);
        for (int i = 0; i < c.offers; ++i) {
            MsgPacket offer = PacketFrom("x", "PCX", c.from, 0x18, "");
            engine->OnBrIsGetList(&offer);
            clock.AdvanceMs(1000);
        }
        // In the row with two offers the second comes a second later, within the period, and adds
        // no datagram.
        EXPECT_EQ(TakeSent().size(), c.offers > 0 ? 1u : 0u) << "one offer per period";
        // The loop above has already advanced one second per offer, so the row with 11 asks 12
        // seconds after its offer.
        clock.AdvanceMs(c.secondsLater * 1000);
        MsgPacket request = PacketFrom("x", "PCX", c.from, 0x12, "");
        for (int i = 0; i < c.requests; ++i)
            engine->OnGetList(&request);
        EXPECT_EQ(static_cast<int>(TakeSent().size()), c.answered);
        // Lets a whole period pass, so that one row's limits do not weigh on the next.
        clock.AdvanceMs(HostListPeers::kPeriodSeconds * 1000);
    }
}

TEST_F(HostListTest, AnswersAreReadOnlyFromTheFirstHostAskedWithinItsWindow)
{
    ClockOverride clock(1000, 1'700'000'000);
    MsgPacket answer = AnswerNaming("198.18.0.50", "bob", "PC2", "198.18.0.12", "bob");
    // The time alone is not enough: the list must also come from a host that was asked.
    engine->SetLastBroadcastTime(12345);
    engine->OnAnsList(&answer);  // nobody was asked
    EXPECT_TRUE(EntriesSent().empty());
    AskForList("198.18.0.51");
    MsgPacket laterOffer = PacketFrom("peer", "PCP", "198.18.0.50", 0x11, "");
    engine->OnOkGetList(&laterOffer);  // a second host that offers is not asked
    EXPECT_TRUE(TakeSent().empty());
    engine->OnAnsList(&answer);
    EXPECT_TRUE(EntriesSent().empty());

    // The host asked lets its window pass: the next to offer is asked, and heard within its window.
    clock.AdvanceMs(HostListPeers::kAnswerWindowMs + 1);
    AskForList("198.18.0.50");
    clock.AdvanceMs(HostListPeers::kAnswerWindowMs + 1);
    engine->OnAnsList(&answer);
    EXPECT_TRUE(EntriesSent().empty()) << "an answer after the window";
    // Opens the exchange again after the late answer; the unchanged packet is accepted this time.
    AskForList("198.18.0.50");
    engine->OnAnsList(&answer);
    EXPECT_EQ(EntriesSent(), std::vector<std::string>{"198.18.0.12"});
    // The list was complete: the request is closed, even while a broadcast time is recorded again.
    engine->SetLastBroadcastTime(12345);
    MsgPacket late = AnswerNaming("198.18.0.50", "carol", "PC3", "198.18.0.13", "carol");
    engine->OnAnsList(&late);
    EXPECT_TRUE(EntriesSent().empty());
    EXPECT_EQ(engine->Hosts().GetCount(), 0);
}

TEST_F(HostListTest, OnlyNewHostsAtHostAddressesAreChecked)
{
    settings.broadcastAddresses = {{inet_addr("198.19.4.255"), "198.19.4.255"}};
    // Stays empty on a machine without such an interface, and its row is then skipped. With
    // several interfaces the last one found is used.
    std::string subnetBroadcast;  // of an interface of this machine, when it has one
    for (const NetInterface& net : ListNetInterfaces()) {
        if (net.broadcast != 0 && !net.loopback) {
            in_addr a{};
            a.s_addr = net.broadcast;
            subnetBroadcast = inet_ntoa(a);
        }
    }
    struct Case {
        const char* what;
        const char* user;
        const char* address;
        const char* display;
        DWORD options;
        bool checked;
    } cases[] = {
        {"a new host", "dave", "198.18.0.14", "dave", 0, true},
        {"a host asking for dial-up presence", "frank", "198.18.0.15", "frank", 0x10000, true},
        {"a configured broadcast address", "eve", "198.19.4.255", "eve", 0, false},
        {"a multicast address", "eve", "224.0.0.1", "eve", 0, false},
        {"the broadcast address", "eve", "255.255.255.255", "eve", 0, false},
        {"this network", "eve", "0.0.0.7", "eve", 0, false},
        {"the buddy renamed", "alice", "198.18.0.11", "mallory", 0, false},
        {"another user at the buddy's address", "mallory", "198.18.0.11", "mallory", 0, false},
        {"the subnet broadcast address", "eve", subnetBroadcast.c_str(), "eve", 0, false},
    };
    for (const Case& c : cases) {
        if (c.address[0] == '\0') continue;
        SCOPED_TRACE(c.what);
        engine->DeleteAllBuddies();
        // Puts a buddy at the address that two rows reuse, so they can show that a list neither
        // renames nor replaces her.
        MsgPacket alice = PacketFrom("alice", "PC1", "198.18.0.11", 0x03, "alice");
        engine->OnAnsEntry(&alice);
        // A complete list closes its exchange, so each row needs a new one.
        AskForList("198.18.0.50");
        MsgPacket answer = AnswerNaming("198.18.0.50", c.user, "PCL", c.address, c.display, c.options);
        engine->OnAnsList(&answer);
        EXPECT_EQ(EntriesSent(), c.checked ? std::vector<std::string>{c.address} : std::vector<std::string>{});
        // Still only alice: a host that passes the check gets an entry but is not listed until it
        // answers.
        EXPECT_EQ(engine->Hosts().GetCount(), 1);
        const BuddyRecord* buddy = engine->Hosts().FindByAddress(&alice);
        ASSERT_NE(buddy, nullptr);
        EXPECT_STREQ(buddy->displayName, "alice");
        // Option 0x10000 in a list must not add a dial-up host, since it is another host's claim
        // about the one it names.
        EXPECT_TRUE(settings.dialUpHosts.empty());
    }
}

TEST_F(HostListTest, TheHostsOfOneExchangeAreCheckedUpToABound)
{
    AskForList("198.18.0.50");
    // The continuation 900 marks the list as partial, so the exchange and its count of checked
    // hosts go on after the first answer.
    std::string body = "  900\a  300\a";
    for (int i = 0; i < 300; ++i)
        body += "u" + std::to_string(i) + "\aPC\a0\a198.18." + std::to_string(10 + i / 200) + "." +
                std::to_string(1 + i % 200) + "\a30985\au\a\b\a";
    MsgPacket answer = PacketFrom("peer", "PCP", "198.18.0.50", 0x13, body.c_str());
    engine->OnAnsList(&answer);
    EXPECT_EQ(EntriesSent().size(), 300u);
    AskForList("198.18.0.50");
    // None of the hosts has answered, so none is listed and the same 300 would be checked again.
    // The bound covers both answers together and leaves kMaxCheckedHosts - 300 for this one.
    engine->OnAnsList(&answer);
    EXPECT_EQ(static_cast<int>(EntriesSent().size()), HostListPeers::kMaxCheckedHosts - 300);
}

TEST(EntryAnswerDelay, EnginesStartedTogetherDrawDifferentDelays)
{
    CMsgEngine first{CMsgEngine::WithoutEngine{}};
    CMsgEngine second{CMsgEngine::WithoutEngine{}};
    std::vector<UINT> firstDelays, secondDelays;
    // The other arguments are equal for both engines, so only the random draw can make the delays
    // differ. Four draws each are compared as a whole, because a single pair could match by
    // chance.
    for (int i = 0; i < 4; ++i) {
        firstDelays.push_back(EntryAnswerDelay(0, 0, 0, static_cast<int>(first.AnswerDelayRandom()())));
        secondDelays.push_back(EntryAnswerDelay(0, 0, 0, static_cast<int>(second.AnswerDelayRandom()())));
    }
    EXPECT_NE(firstDelays, secondDelays);
}
