/*
 * Feeds announcements, exits and refreshes to the panel engine and checks what they do to its host
 * list, the packets it sends and the offline notices it shows. Packets made with PacketFrom go
 * straight to handlers such as OnAnsEntry and OnBrExit; the tests then look at the record,
 * TakeSent and engine->notices. Settings, the clock and the engine's last refresh and broadcast
 * times are shared state, so they are set before the call that depends on them. The last test uses
 * an engine with an open chat window to see which changes reach it.
 */
#include "net/list_update_count.h"
#include "platform/clock.h"
#include "support/engine_fixture.h"
#include "support/fake_chat_endpoint.h"

namespace {

// Base for the times here, in seconds; the tests add small offsets to it.
constexpr DWORD kNow = 1'700'000'000;

}  // namespace

class BuddyPanelBuddiesTest : public EngineTest {
protected:
    // Sends one announcement through OnAnsEntry and returns the listed record, or null when the
    // host is not in the list. Hosts made here share one MAC text and one host name, so user name
    // and address tell them apart.
    BuddyRecord* Announce(const char* user, const char* dotted, DWORD command = 0x03,
                          const char* nickname = "nick", const char* group = "", int headPictureLength = 0,
                          int level = 4)
    {
        MsgPacket packet = PacketFrom(user, "PC", dotted, command, nickname, group, "AABBCCDDEE01", level);
        packet.headPictureLength = headPictureLength;
        engine->OnAnsEntry(&packet);
        // Copying into a HostId keeps only the identity part of the packet, which is what the
        // lookup needs.
        HostId key = packet;
        return engine->Hosts().Find(kNameIndex, &key);
    }
};

TEST_F(BuddyPanelBuddiesTest, RepeatedEntryOnlyRefreshesTheRecord)
{
    ClockOverride clock(1000, kNow);
    BuddyRecord* bob = Announce("bob", "198.18.0.2", 0x03, "小王", "测试部 ");
    ASSERT_NE(bob, nullptr);
    // The trailing space of the announced group is cut off before it is stored.
    EXPECT_STREQ(bob->peerGroup, "测试部");
    EXPECT_EQ(bob->lastHeard, kNow);
    // The stored level is not the announced number: 4 in the packet becomes 10 in the record.
    EXPECT_EQ(bob->level, 10);
    // The map is keyed by the decimal text of the address as stored, not by its dotted form.
    EXPECT_EQ(engine->AddressMap()[std::to_string(bob->address)], "AABBCCDDEE01");

    clock.SetLocalUnixSeconds(kNow + 30);
    // Differs from the announced 3, so an entry that overwrote it would show.
    bob->headIcon = 5;
    EXPECT_EQ(Announce("bob", "198.18.0.2", 0x03, "小王", "测试部 "), bob);  // same record, kept in place
    EXPECT_EQ(bob->lastHeard, kNow + 30);
    EXPECT_EQ(bob->headIcon, 5);  // a valid icon stays; the announced one is noted
    EXPECT_EQ(bob->announcedHeadIcon, 3);
    EXPECT_EQ(engine->Hosts().GetCount(), 1);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(BuddyPanelBuddiesTest, HeadPictureIsAskedForAndDroppedOnAnnouncement)
{
    BuddyRecord* bob = Announce("bob", "198.18.0.2");
    Announce("bob", "198.18.0.2", 0x03, "nick", "", 1500);
    // TakeSent also empties what it returns, so the check at the end sees only what the last
    // announcement caused. The first announcement had length 0 and asked for nothing; the one with
    // 1500 asks once.
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second.command, 0x7bu);
    EXPECT_STREQ(sent[0].second.data, "0");
    EXPECT_EQ(bob->headPictureLength, 0);  // until the picture has arrived

    // The peer drops its custom picture: the announced icon comes back.
    bob->headPictureLength = 1500;
    // Together with the length this puts the record in the state of a picture that has arrived.
    bob->headIcon = kFirstCustomHeadIcon + 2;
    Announce("bob", "198.18.0.2", 0x03, "nick", "", 0);
    EXPECT_EQ(bob->headPictureLength, 0);
    EXPECT_EQ(bob->headIcon, 3);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(BuddyPanelBuddiesTest, AnotherUserAtTheSameAddressReplacesTheBuddy)
{
    engine->SetPresenceNoticesOn(true);
    settings.NoTice2 = 1;
    // Comes back as the lifetime of the notice below.
    settings.InfoDelayTime[2] = 7;
    BuddyRecord* bob = Announce("bob", "198.18.0.2", 0x03, "小王", "测试部");
    RetainBuddy(bob);  // a chat window still shows bob
    bob->peerModulus = new BYTE[16]();
    // The address index takes one record for an address and port, so bob has to leave before eve
    // can be added.
    BuddyRecord* eve = Announce("eve", "198.18.0.2", 0x03, "小夏", "");
    ASSERT_NE(eve, nullptr);
    EXPECT_EQ(engine->Hosts().GetCount(), 1);
    EXPECT_EQ(engine->Hosts().GetAt(0), eve);
    // The list's reference is gone and the chat window's remains; the key is dropped at once even
    // so.
    EXPECT_EQ(bob->referenceCount, 1);
    EXPECT_EQ(bob->peerModulus, nullptr);
    ASSERT_EQ(engine->notices.size(), 1u);
    EXPECT_EQ(engine->notices[0].title, " 下 线 通 知 ");
    // Built from bob's old record, not from eve's packet that pushed it out.
    EXPECT_EQ(engine->notices[0].text, "用户名:小王\r\n主机:PC\r\n登录名:bob\r\nIP:198.18.0.2\r\n组:测试部");
    // The head icon plus one: the announced 3 gives 4.
    EXPECT_EQ(engine->notices[0].icon, 4);
    EXPECT_EQ(engine->notices[0].lifetime, 7);
    EXPECT_TRUE(ReleaseBuddy(bob));
}

TEST_F(BuddyPanelBuddiesTest, OfflineNoticeFollowsSettingsGroupAndPeerStatus)
{
    settings.MemberGroups.resize(2);
    std::strcpy(settings.MemberGroups[1].name, "安静组");
    // Maps the group name to its position in MemberGroups, written as text, so the two have to
    // agree.
    settings.groupNameIndex = {{"安静组", "1"}};
    struct Case {
        int presenceNotice, noTice2, ownOffline, groupOffline;
        DWORD status;
        const char* group;
        int level;
        bool notice;
        int icon;
    };
    // A group with its own setting wins over NoTice2: in the fifth row NoTice2 is 1 but the group
    // is silent, in the sixth it is 0 but the group gives notice. Status 0x82 is 0x80 with bit
    // 0x02 added, and that bit suppresses the notice.
    const Case cases[] = {
        {1, 1, 0, 0, 0x80, "", 4, true, 4},
        {0, 1, 0, 0, 0x80, "", 4, false, 0},  // quiet period
        {1, 0, 0, 0, 0x80, "", 4, false, 0},
        {1, 1, 0, 0, 0x82, "", 4, false, 0},  // the peer asked not to be announced
        {1, 1, 1, 0, 0x80, "安静组", 4, false, 0},
        {1, 0, 1, 1, 0x80, "安静组", 4, true, 4},
        {1, 1, 0, 0, 0x80, "", 0, true, 0},  // a plain IPMSG client has no head icon
    };
    for (const Case& c : cases) {
        BuddyRecord* bob = Announce("bob", "198.18.0.2", 0x03, "小王", "", 0, c.level);
        ASSERT_NE(bob, nullptr);
        bob->status = c.status;
        std::strcpy(bob->localGroup, c.group[0] ? c.group : "我的好友");
        engine->SetPresenceNoticesOn(c.presenceNotice);
        settings.NoTice2 = c.noTice2;
        settings.MemberGroups[1].ownOfflineNotice = c.ownOffline;
        settings.MemberGroups[1].offlineNotice = c.groupOffline;
        engine->notices.clear();
        MsgPacket exit = PacketFrom("bob", "PC", "198.18.0.2", 0x02, "");
        // The exit removes the buddy in each row, notice or not, so the next Announce starts from
        // an empty list.
        engine->OnBrExit(&exit);
        EXPECT_EQ(engine->Hosts().GetCount(), 0);
        EXPECT_EQ(engine->notices.size(), c.notice ? 1u : 0u)
            << c.presenceNotice << c.noTice2 << c.ownOffline;
        // EXPECT_EQ does not stop the test, so emptiness is checked again before the first notice
        // is read.
        if (c.notice && !engine->notices.empty()) {
            EXPECT_EQ(engine->notices[0].icon, c.icon);
        }
        // Has to be back at zero on the quiet paths as well as after a notice.
        EXPECT_EQ(ListUpdateCount, 0);
    }

    // Icon numbers from a peer outside the images fall back to the first one.
    for (const int wild : {-5, 0x7FFFFFFF}) {
        BuddyRecord* bob = Announce("bob", "198.18.0.2", 0x03, "小王", "", 0, 4);
        ASSERT_NE(bob, nullptr);
        // Both icons are set, so neither can serve as a valid fallback for the other. 0x7FFFFFFF
        // is the largest int, and adding one to it would overflow.
        bob->headIcon = bob->announcedHeadIcon = wild;
        bob->status = 0x80;
        settings.NoTice2 = 1;
        engine->SetPresenceNoticesOn(true);
        engine->notices.clear();
        MsgPacket exit = PacketFrom("bob", "PC", "198.18.0.2", 0x02, "");
        engine->OnBrExit(&exit);
        ASSERT_EQ(engine->notices.size(), 1u);
        EXPECT_EQ(engine->notices[0].icon, 1) << wild;
    }
}

TEST_F(BuddyPanelBuddiesTest, RefreshPurgesSilentBuddiesAndStartsAQuietPeriod)
{
    ClockOverride clock(1000, kNow);
    settings.UPDATETIME_STR = 10;
    settings.LISTGETMSEC_STR = 3000;
    settings.IPMsgCompatible = 1;
    engine->SetPresenceNoticesOn(true);
    // Gives the refresh interval a known start; the checks below count from it.
    engine->SetLastRefreshTime(kNow);
    Announce("old", "198.18.0.2");
    clock.SetLocalUnixSeconds(kNow + 5);
    Announce("fresh", "198.18.0.3");

    clock.SetLocalUnixSeconds(kNow + 3);
    // Only 3 s have passed since the last refresh, so the request is ignored.
    engine->OnRefreshBuddies(0);
    EXPECT_EQ(engine->Hosts().GetCount(), 2);
    EXPECT_TRUE(TakeSent().empty());

    clock.SetLocalUnixSeconds(kNow + 12);
    // After 12 s the refresh is accepted. It keeps both buddies, notes its own time and turns the
    // notices off, which begins the quiet period.
    engine->OnRefreshBuddies(1);
    EXPECT_EQ(engine->Hosts().GetCount(), 2);
    EXPECT_EQ(engine->LastRefreshTime(), kNow + 12);
    EXPECT_EQ(engine->PresenceNoticesOn(), 0);
    EXPECT_FALSE(TakeSent().empty());  // announced again

    clock.SetLocalUnixSeconds(kNow + 19);  // 7 s later: 'old' is 19 s silent, 'fresh' 14 s
    // A recent broadcast would end the refresh early, so the last one is put far in the past.
    engine->SetLastBroadcastTime(0);
    Announce("fresh", "198.18.0.3");  // heard again now
    engine->notices.clear();
    engine->OnRefreshBuddies(0);
    ASSERT_EQ(engine->Hosts().GetCount(), 1);
    EXPECT_STREQ(engine->Hosts().GetAt(0)->userName, "fresh");
    EXPECT_TRUE(engine->notices.empty());  // purged quietly

    clock.SetLocalUnixSeconds(kNow + 40);  // more than 10 s after the last refresh: everybody goes
    engine->SetLastBroadcastTime(0);
    // The refresh before this one was at 19, so 21 s have gone by, and even 'fresh', heard at that
    // moment, is removed.
    engine->OnRefreshBuddies(0);
    EXPECT_EQ(engine->Hosts().GetCount(), 0);

    // With UPDATETIME_STR 0 every accepted refresh empties the list; a recent broadcast ends the
    // refresh early with the notices on again and nothing sent.
    settings.UPDATETIME_STR = 0;
    Announce("again", "198.18.0.4");
    // This is 6 s after the last refresh, enough to be accepted, and 1 s after the broadcast time
    // set next.
    clock.SetLocalUnixSeconds(kNow + 46);
    engine->SetLastBroadcastTime(kNow + 45);
    // Throws away what the earlier refreshes sent, so that the last check sees this one alone.
    TakeSent();
    engine->OnRefreshBuddies(0);
    EXPECT_EQ(engine->Hosts().GetCount(), 0);
    EXPECT_EQ(engine->PresenceNoticesOn(), 1);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(BuddyPanelBuddiesTest, DialUpHostsAreLearntFromEntriesAndForgottenOnExit)
{
    // In the IPMSG protocol the low byte is the command and 0x10000 the dial-up option, so 0x10001
    // is an entry with that option and 0x10003 an answer with it.
    Announce("bob", "198.18.0.2", 0x10001);
    Announce("bob", "198.18.0.2", 0x10001);
    Announce("carol", "198.18.0.3", 0x10003);  // an answer does not count
    MsgPacket own = PacketFrom("ME", "mypc", "198.18.0.1", 0x10001, "me", "");
    engine->OnAnsEntry(&own);  // nor does this program itself
    // One host in spite of two entries from bob: a repeated entry adds no duplicate.
    ASSERT_EQ(settings.dialUpHosts.size(), 1u);
    EXPECT_EQ(settings.dialUpHosts[0].address, inet_addr("198.18.0.2"));
    MsgPacket exit = PacketFrom("bob", "PC", "198.18.0.2", 0x02, "");
    engine->OnBrExit(&exit);
    EXPECT_TRUE(settings.dialUpHosts.empty());
}

TEST_F(BuddyPanelBuddiesTest, PlainPeerGetsAWorkedOutIdentityAndThisComputerItsGroup)
{
    MsgPacket plain = PacketFrom("bob", "PC", "198.18.0.2", 0x01, "bob", "", "", 0);
    char macText[16] = {};
    // Called directly because the identity comes back through macText; its 12 characters and the
    // final zero fit the 16 bytes.
    engine->AddOrUpdateBuddy(&plain, plain.command, "bob", "", 0, 0, 0, macText, 0, 0, "");
    EXPECT_EQ(std::strlen(macText), 12u);  // handed back to the caller
    HostId key = plain;
    EXPECT_STREQ(engine->Hosts().Find(kNameIndex, &key)->identity, macText);

    settings.MemberGroups.resize(1);
    std::strcpy(settings.MemberGroups[0].name, "自己");
    settings.groupNameIndex = {{"自己", "0"}};
    // The packet names no group, so the group name can only come from the settings above.
    BuddyRecord* self = Announce("me", "198.18.0.1");
    EXPECT_STREQ(self->localGroup, "自己");
}

namespace {

// An engine with one open chat window that records the records it is asked to show again.
class OpenChatEngine : public RecordingEngine {
public:
    class Chat : public FakeChatEndpoint {
    public:
        // Keeps bare pointers, which the test only compares; the records are not owned here.
        void RefreshPeerRecord(const BuddyRecord* record) override { refreshed.push_back(record); }
        std::vector<const BuddyRecord*> refreshed;
    };
    // Visits the one window whichever buddy is meant and passes its answer on.
    BOOL AnyChatWindow(const std::function<BOOL(ChatEndpoint&)>& visit) override { return visit(chat); }
    Chat chat;
};

}  // namespace

using OpenChatTest = EngineFixture<OpenChatEngine>;

TEST_F(OpenChatTest, APeersNewNameOrGroupReachesItsOpenChatAndARepeatedEntryDoesNot)
{
    auto announce = [&](const char* nickname, const char* group) {
        MsgPacket packet = PacketFrom("bob", "PC", "198.18.0.2", 0x03, nickname, group);
        engine->OnAnsEntry(&packet);
        HostId key = packet;
        return engine->Hosts().Find(kNameIndex, &key);
    };
    BuddyRecord* bob = announce("小王", "测试部");
    // A reference, so it also shows what later announcements add.
    std::vector<const BuddyRecord*>& refreshed = engine->chat.refreshed;
    EXPECT_TRUE(refreshed.empty());  // a new peer has no window yet
    announce("小王", "测试部");
    EXPECT_TRUE(refreshed.empty());
    // A new nickname changes the listed record in place, so bob stays valid, and the window is
    // told once.
    EXPECT_EQ(announce("王大锤", "测试部"), bob);
    EXPECT_STREQ(bob->displayName, "王大锤");
    EXPECT_EQ(refreshed, std::vector<const BuddyRecord*>{bob});
    announce("王大锤", "市场部");
    // One call for the name and one for the group.
    EXPECT_EQ(refreshed.size(), 2u);
}
