// The group commands from peers over fake views: invitations, joins, removals, departures, messages
// by message mode, record copies, list exchanges and the announcement, with what goes out on the wire.
#include "groups/group_commands.h"

#include "common/settings.h"
#include "common/settings_links.h"
#include "controls/notice_link_router.h"
#include "groups/group_notice_links.h"
#include "groups/group_test_peer.h"
#include "groups/group_wire.h"
#include "groups/member_names.h"
#include "net/message_commands.h"
#include "net/packet_texts.h"
#include "support/engine_without_windows.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Feeds hand-built packets from simulated peers to the group commands, then compares what the
// views were told, what the store holds and what went out. The fixture ties one store, one engine
// and one set of fake views to a single commands object, and a PeerManager plays a sending host
// with a chosen key and address. The fakes write to one shared log, so the expected lists also fix
// the order of calls across tree, windows and notices. Log and sent packets are emptied when read,
// so a check covers what happened since the last reading. Whether a packet counts often depends on
// the store's trust in a key at an address, which is why many tests send one packet from two
// hosts.
constexpr DWORD kGroup = 0x2a;
constexpr char kLocalKey[] = "0011223344AA";  // RecordingMsgManager's
constexpr char kPeerKey[] = "AABBCCDDEE01";
constexpr char kPeerAddress[] = "198.18.0.7";
constexpr char kStrangerKey[] = "AABBCCDDEE09";

// Records what a room window is asked to do. Calls whose order matters go to the shared log; the
// member count and the record copy are only kept in fields, so a test that cares about them must
// read the fields.
class FakeWindow : public GroupWindowView {
public:
    explicit FakeWindow(std::vector<std::string>& log) : m_log(log) {}
    BOOL IsInitialized() const override { return initialized; }
    void Attach(const ChatEngineContext&) override
    {
        // A window made by the tests starts uninitialised, so the first message shown in it logs
        // "attach". A test that expects no such entry sets this flag itself beforehand.
        initialized = TRUE;
        m_log.push_back("attach");
    }
    // Keeps the body text for ShowRecvMessage, which logs this field and not its own packet. A
    // message shown without this call first would be logged with the previous text.
    void SetRecvPacket(const MsgPacket* packet) override { text = PacketBodyText(*packet); }
    BOOL ShowRecvMessage(const MsgPacket*, BOOL quiet) override
    {
        m_log.push_back(quiet ? "show quietly " + text : "show " + text);
        // The answer decides what follows: with FALSE the commands treat the message as not shown,
        // and neither sound, queue nor activation is expected after it.
        return shows;
    }
    BOOL IsWindowVisible() const override { return visible; }
    void ShowAndActivate(int) override
    {
        visible = TRUE;
        m_log.push_back("activate");
    }
    void AddMember(BuddyRecord* member) override { m_log.push_back(std::string("window add ") + member->identity); }
    void RemoveMember(BuddyRecord* member) override
    {
        m_log.push_back(std::string("window remove ") + member->identity);
    }
    void InvalidateCountArea() override { m_log.push_back("count"); }
    void SetMemberCount(int count) override { memberCount = count; }
    void AddNoticeLine(const std::string& line, COLORREF colour) override
    {
        // The colour is checked here and not logged, so a line in another colour fails the running
        // test even where the log matches.
        EXPECT_EQ(colour, kGroupSystemLineColour);
        m_log.push_back("line " + line);
    }
    void SetGroupRecord(const GroupRecord& copy) override { record = copy; }
    void SetTitle(const std::string& title) override { m_log.push_back("title " + title); }
    std::vector<GroupMember> GroupMembers() const override { return members; }

    BOOL initialized = FALSE;
    BOOL visible = FALSE;
    BOOL shows = TRUE;
    int memberCount = -1;
    std::string text;
    GroupRecord record;
    std::vector<GroupMember> members;

private:
    std::vector<std::string>& m_log;
};

// Logs the changes to the tree under the same log as the windows. The member calls leave out the
// group's id, so a test that must tell two groups apart has to do it by membership.
class FakeTree : public GroupTreeView {
public:
    explicit FakeTree(std::vector<std::string>& log) : m_log(log) {}
    void InsertGroupItem(const std::string& name, DWORD id) override
    {
        m_log.push_back("tree insert " + name + " " + GroupIdText(id));
    }
    void DeleteGroupItem(DWORD id) override { m_log.push_back("tree delete " + GroupIdText(id)); }
    void AddMemberItem(DWORD, BuddyRecord* member) override { m_log.push_back(std::string("tree add ") + member->identity); }
    void DeleteMemberItem(DWORD, BuddyRecord* member) override
    {
        m_log.push_back(std::string("tree remove ") + member->identity);
    }
    void UpdateGroupItemText(DWORD id) override { m_log.push_back("tree text " + GroupIdText(id)); }

private:
    std::vector<std::string>& m_log;
};

// Owns the log, the tree and the windows and hands them to the commands as their only way to the
// screen. Windows are found by group id, and a window that is not in the map counts as not open.
class FakeViews : public GroupViewsPort {
public:
    GroupTreeView* GroupTree() override { return hasTree ? &tree : nullptr; }
    GroupWindowView* FindGroupWindow(DWORD id) override
    {
        const auto found = windows.find(id);
        return found != windows.end() ? found->second.get() : nullptr;
    }
    GroupWindowView* OpenGroupWindow(const GroupRecord& record, GroupShowMode show, GroupCreateMode) override
    {
        // The commands are expected to open windows hidden and to show them by a separate call, so
        // a window that appears at once would fail here.
        EXPECT_EQ(show, GroupShowMode::kHidden);
        // An open window is returned without a log entry, so "open hidden" in an expected list
        // means that a new window was made for the message.
        if (GroupWindowView* open = FindGroupWindow(record.id)) return open;
        log.push_back("open hidden");
        return (windows[record.id] = std::make_unique<FakeWindow>(log)).get();
    }
    void QueueGroupWindow(GroupWindowView*) override { log.push_back("queue"); }
    BOOL TrayShowsWaiting() const override { return tray; }
    BOOL tray = TRUE;
    void ShowGroupFromNotice(DWORD id) override { log.push_back("show from notice " + GroupIdText(id)); }
    void PlayGroupSound() override { log.push_back("sound"); }
    void AddGroupNotice(const GroupNotice& notice) override
    {
        notices.push_back(notice);
        log.push_back("notice " + notice.title);
    }
    void RemoveGroupNotice(const GroupNotice& notice) override
    {
        // Title, text and link identify a notice; its extra, lifetime and source are not compared.
        // The text names the sender, which keeps two hosts' invitations into one room apart
        // although their links are equal.
        const auto shown = std::find_if(notices.begin(), notices.end(), [&notice](const GroupNotice& n) {
            return n.title == notice.title && n.text == notice.text && n.link == notice.link;
        });
        if (shown != notices.end()) notices.erase(shown);
        // Logged whether or not a notice was found, so the entry shows that the removal was asked
        // for. The notices vector shows what is left.
        log.push_back("notice gone " + notice.link);
    }
    // Adds up over the whole test and is never reset, so a later check sees the earlier drops as
    // well.
    void TellDroppedInvitations(const SourceDrops& dropped) override { droppedInvitations.Add(dropped); }
    FakeWindow& OpenWindow(DWORD id)
    {
        // Puts a new window in place of one already held for the id, which destroys the old one. A
        // reference from an earlier call for the same id must not be used afterwards.
        return *(windows[id] = std::make_unique<FakeWindow>(log));
    }

    // Declared before the tree and the windows because they keep references to it: members are
    // destroyed in reverse order, so the log outlives both.
    std::vector<std::string> log;
    bool hasTree = true;
    FakeTree tree{log};
    std::map<DWORD, std::unique_ptr<FakeWindow>> windows;
    std::vector<GroupNotice> notices;
    SourceDrops droppedInvitations;
};

// Builds the room as its owner, the peer, would describe it. The creation time is the same in
// every record made here, which matters because a matching creation time is what makes a sender's
// copy believable; tests change it by hand to play a host that only guesses. The modification time
// decides which of two copies is newer.
GroupRecord Record(DWORD id, const char* name, double modified = 46000.0)
{
    GroupRecord record;
    record.id = id;
    std::strcpy(record.name, name);
    std::strcpy(record.owner, "老王(AABBCCDDEE01)");
    record.created = 45999.5;
    record.modified = modified;
    return record;
}

}  // namespace

// Starts each test with the peer listed as a host but with no group held and no key tied. Commands
// keep references to the store and the views, so these are declared first and must stay in place;
// a test that wants an empty store assigns a new value to the same object.
class GroupCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.ResetToDefaults();
        std::strcpy(settings.NICKNAMESTR_STR, "小张");
        settings.QunNotice = 1;
        // Becomes the message mode of a group accepted from an invitation, which the acceptance
        // test reads back as 2.
        settings.QunMsgOpt = 2;
        settings.NOQUNBEEP_STR = 1;
        // The lifetime expected on the notice that tells of a completed join, as opposed to the
        // fixed day an invitation gets.
        settings.InfoDelayTime[7] = 6;
        manager.m_groupAddress = inet_addr("226.81.9.8");
        engine.SetSettings(&settings);
        engine.SetManager(&manager);
        engine.Hosts().EnableIndex(kNameIndex);
        engine.Hosts().EnableIndex(kAddressIndex);
        SettingsLinks links;
        ConnectGroupStore(links, store);
        // Set after ConnectGroupStore so that the counting version is the one in force. The link
        // is called when the settings want the rooms' records, so the counter tells that a save
        // took place, and the records returned are still the store's own.
        links.groupRooms = [this] {
            ++saves;
            return store.RecordsToSave();
        };
        SetSettingsLinks(links);
        AddBuddy(peerBuddy, "laowang", kPeerAddress, kPeerKey, "老王");
        std::strcpy(peer.m_userName, "laowang");  // the listed host
        std::strcpy(peer.m_hostName, "laowang");
    }
    void TearDown() override
    {
        // The host list holds pointers to the fixture's buddy records, which are destroyed before
        // the engine, so they are taken out while they still exist.
        for (BuddyRecord* buddy : buddies) engine.Hosts().Remove(buddy);
        // The links live outside the fixture and hold a lambda that captured it. Left in place, a
        // later save would call into a destroyed object.
        SetSettingsLinks({});
    }

    // Lists a host under a key and an address, and notes it for TearDown. The record is stored by
    // pointer, so it must outlive its entry. The key need not be unique: some tests list two hosts
    // with the same key to see which one is believed. A failed assertion leaves only this helper,
    // and the test goes on.
    void AddBuddy(BuddyRecord& buddy, const char* host, const char* dotted, const char* key, const char* name)
    {
        std::strcpy(buddy.userName, host);
        std::strcpy(buddy.hostName, host);
        buddy.address = inet_addr(dotted);
        buddy.port = htons(2425);
        // A level above zero is needed for the host to appear in groups; the online test sets it
        // to 0 and then expects nothing to be drawn.
        buddy.extensionLevel = 4;
        std::strcpy(buddy.identity, key);
        std::strcpy(buddy.displayName, name);
        ASSERT_TRUE(engine.Hosts().Add(&buddy));
        buddies.push_back(&buddy);
    }
    // The local machine holds the group, with the peer, its owner, as a member: the user took the
    // room from the peer's invitation.
    void HoldGroup(int messageMode = 0)
    {
        // Three separate facts are set up: the record held in the user's own key, the peer's
        // membership, and its key vouched for at its address. Without the last, the owner's
        // changes and removals would only ask the user, as the test of an unvouched owner key
        // shows. The member count is 1 afterwards.
        store.AppendAccepted(Record(kGroup, "研发群"), messageMode, kLocalKey);
        store.AddMembership(kGroup, kPeerKey);
        store.m_trust.Tie(kPeerKey, inet_addr(kPeerAddress), KeyTie::kVouched);
    }
    // Hands over the log and leaves an empty one, so calling it without using the result discards
    // the entries of the preparation.
    std::vector<std::string> TakeLog() { return std::exchange(views.log, {}); }
    std::vector<std::string> TakeSent() { return TakeSentGroupPackets(manager); }
    // Strangers from 198.18.1.10 on invite the user, one room each, the rooms' ids from firstRoom on.
    void InviteFromStrangers(int count, DWORD firstRoom)
    {
        for (int i = 0; i < count; ++i) {
            // The last byte runs from 10 upwards, so 40 strangers end at 49 and the count must
            // stay below 247 to give valid addresses.
            const std::string dotted = "198.18.1." + std::to_string(10 + i);
            char key[16];
            // The mask keeps the number to four hex digits: stranger 10 gets AABBCCDD000A. That
            // makes 12 characters and the terminating null, which fit the 16 bytes.
            std::snprintf(key, sizeof key, "AABBCCDD%04X", static_cast<unsigned>(i) & 0xFFFF);
            PeerManager inviter{key, dotted.c_str()};
            const GroupRecord room = Record(firstRoom + i, "广告群");
            // The room id goes into both the body and the record, since an invitation in which the
            // two differ is dropped. The senders are not added to the host list, so they count as
            // strangers.
            commands.OnGroupInvite(inviter.Send(0x2000c5, FormatShortBody(firstRoom + i), &room).get());
        }
    }

    CSettings settings;
    RecordingMsgManager manager;
    EngineWithoutWindows engine;
    GroupStore store;
    FakeViews views;
    CGroupCommands commands{GroupEngineContextOf(engine), store, views};
    PeerManager peer{kPeerKey, kPeerAddress};
    PeerManager stranger{kStrangerKey, "198.18.0.9"};
    BuddyRecord peerBuddy, strangerBuddy, selfBuddy, memberBuddy;
    std::vector<BuddyRecord*> buddies;
    int saves = 0;
};

// Registers the links on a router, as the notices use them, and follows them by their text. The
// empty second argument means that no sender is named, so the room id alone picks the invitation.
TEST_F(GroupCommandsTest, TheNoticeLinksAcceptAnInvitationShowARoomAndForgetInvitationsWithTheirNotices)
{
    NoticeLinkRouter router;
    RegisterGroupNoticeLinks(router, commands, views);
    const GroupRecord record = Record(kGroup, "研发群");
    commands.OnGroupInvite(peer.Send(0x2000c5, FormatShortBody(kGroup), &record).get());
    const GroupRecord other = Record(0x2b, "测试群");
    commands.OnGroupInvite(peer.Send(0x2000c5, FormatShortBody(0x2b), &other).get());
    ASSERT_EQ(commands.WaitingInvitations().size(), 2u);
    TakeLog();

    EXPECT_TRUE(router.Follow("#ADDQUNID:0000002a", ""));  // accepted: its notice goes
    EXPECT_TRUE(store.Holds(kGroup));
    EXPECT_EQ(commands.WaitingInvitations().size(), 1u);
    // Drops the entries of the acceptance, so that the next check sees the effect of the show link
    // alone.
    TakeLog();
    EXPECT_TRUE(router.Follow("#QUNID:0000002a", ""));  // shown, or told why not: its notice goes
    EXPECT_THAT(TakeLog(), ElementsAre("show from notice 0000002a"));
    // Emptying the notice list forgets the invitation still waiting: with its notice gone the user
    // would have no link left to answer it.
    router.NoticesEmptied();
    EXPECT_THAT(commands.WaitingInvitations(), IsEmpty());
}

// Two hosts invite the user into one room: agreeing in a notice accepts the invitation it shows.
TEST_F(GroupCommandsTest, AgreeingAcceptsTheInvitationItsNoticeShows)
{
    NoticeLinkRouter router;
    RegisterGroupNoticeLinks(router, commands, views);
    PeerManager other{kStrangerKey, "198.18.1.9"};
    const GroupRecord record = Record(kGroup, "研发群");
    commands.OnGroupInvite(other.Send(0x2000c5, FormatShortBody(kGroup), &record).get());
    commands.OnGroupInvite(peer.Send(0x2000c5, FormatShortBody(kGroup), &record).get());
    ASSERT_EQ(views.notices.size(), 2u);
    const GroupNotice peers = views.notices[1];
    EXPECT_EQ(peers.link, "#ADDQUNID:0000002a");
    // The sender's address is written like a group id, as eight hex digits. The address is in
    // network byte order, so on a little-endian machine its last byte comes first, and the peer,
    // whose address ends in 7, gives 070012c6.
    EXPECT_EQ(peers.extra, GroupIdText(inet_addr(kPeerAddress)));

    // Both notices carry the same link, and only the extra tells them apart. Passing it on is what
    // makes the peer a member and not the other host, whose invitation keeps waiting even though
    // the room is now held.
    EXPECT_TRUE(router.Follow(peers.link, peers.extra));
    EXPECT_TRUE(store.Holds(kGroup));
    EXPECT_TRUE(store.IsMember(kGroup, kPeerKey));
    EXPECT_FALSE(store.IsMember(kGroup, kStrangerKey));
    ASSERT_EQ(commands.WaitingInvitations().size(), 1u);
    EXPECT_EQ(commands.WaitingInvitations()[0].senderAddress, inet_addr("198.18.1.9"));
}

// Follows one invitation from its notice to the joined room, then repeats it. The store stays
// empty until the user follows the link, and acceptance happens once: following the link of a room
// already held sends nothing.
TEST_F(GroupCommandsTest, AnInvitationWaitsForItsLinkAndIsAcceptedOnceMakingItsSenderAMember)
{
    GroupRecord record = Record(kGroup, "研发群");
    record.memberCount = 1;  // the sender's count of its own memberships
    // The two packets differ only in their command word. They come from one sender for one room,
    // so they share one place in the waiting list and one notice.
    commands.OnGroupInvite(peer.Send(0x2000c5, FormatShortBody(kGroup), &record).get());
    commands.OnGroupInvite(peer.Send(0xa000c5, FormatShortBody(kGroup), &record).get());  // replaces it
    ASSERT_EQ(views.notices.size(), 1u);
    EXPECT_EQ(views.notices[0].text,
              "您被 老王(laowang/198.18.0.7) 邀请加入群:研发群.\r\n您是否同意加入该群?");
    EXPECT_EQ(views.notices[0].link, "#ADDQUNID:0000002a");
    EXPECT_EQ(views.notices[0].lifetime, 86400);  // a day, in seconds
    EXPECT_EQ(views.notices[0].source.address, inet_addr(kPeerAddress));  // charged to its sender
    EXPECT_EQ(commands.WaitingInvitations().size(), 1u);
    EXPECT_FALSE(store.HoldsAny());
    TakeLog();

    commands.AcceptInvitationFromLink(kGroup);
    ASSERT_TRUE(store.Holds(kGroup));
    EXPECT_EQ(store.Find(kGroup)->messageMode, 2);
    EXPECT_STREQ(store.Find(kGroup)->keeperKey, kLocalKey);
    EXPECT_TRUE(manager.m_joined);
    EXPECT_TRUE(store.IsMember(kGroup, kPeerKey));
    // The 1 is the inviter's membership, counted here. If the record's own 1 were kept and the
    // inviter added to it, the result would be 2.
    EXPECT_EQ(store.Find(kGroup)->memberCount, 1);
    // The group's item must be in the tree before a member can be put under it, so the inviter is
    // added after the insertion.
    EXPECT_THAT(TakeLog(), ElementsAre("tree insert 研发群 0000002a", "notice 加入群通知", "tree add AABBCCDDEE01"));
    EXPECT_EQ(views.notices.back().text, "您已被 老王(laowang/198.18.0.7) 加入群:研发群");
    EXPECT_EQ(views.notices.back().lifetime, 6);
    // Joined, then the announcement: the record and the list of groups.
    EXPECT_THAT(TakeSent(), ElementsAre("c6 226.81.9.8:2425 QUNMSGMARK#0000002a#",
                                        "2000c9 226.81.9.8:2425 QUNMSGMARK#0000002a#",
                                        "ca 255.255.255.255:2425 QUNMSGMARK#0000002a#"));
    EXPECT_THAT(commands.WaitingInvitations(), IsEmpty());
    // The own joined notice comes back: the inviter and the user, each counted once.
    PeerManager self{kLocalKey, "198.18.0.1"};
    commands.OnGroupMemberJoined(self.Send(0xc6, FormatMarkedBody(kGroup, "")).get());
    EXPECT_EQ(store.Find(kGroup)->memberCount, 2);

    commands.OnGroupInvite(peer.Send(0x2000c5, FormatShortBody(kGroup), &record).get());
    commands.AcceptInvitationFromLink(kGroup);  // the group is held
    EXPECT_THAT(TakeSent(), IsEmpty());
    // Called directly with a record, acceptance joins again even for a held room, but makes no
    // second record and no announcement.
    commands.AcceptGroupInvite(record);  // held already: only joined again
    EXPECT_THAT(TakeSent(), ElementsAre("c6 226.81.9.8:2425 QUNMSGMARK#0000002a#"));
    EXPECT_EQ(store.m_records.size(), 1u);
}

TEST_F(GroupCommandsTest, EveryKeptInvitationIsToldAndAStrangersFloodKeepsABuddysInvitation)
{
    const DWORD buddy = inet_addr(kPeerAddress);
    // The mark goes by address here. A marked host's invitations do not use up the part that
    // strangers share, which is why the expected number below is one more than the strangers'
    // bound.
    engine.SetMarkedByUser([buddy](const HostId& host) { return host.address == buddy; });
    const GroupRecord first = Record(kGroup, "研发群");
    commands.OnGroupInvite(peer.Send(0x2000c5, FormatShortBody(kGroup), &first).get());
    // 40 strangers invite, one room each: the few they may hold go round among them.
    InviteFromStrangers(40, 0x100);
    EXPECT_EQ(commands.WaitingInvitations().size(), 1u + PendingInvitations::kBounds.strangers);

    // A later invitation of the buddy is told, and both of its invitations join their rooms.
    const GroupRecord second = Record(0x2b, "测试群");
    commands.OnGroupInvite(peer.Send(0x2000c5, FormatShortBody(0x2b), &second).get());
    EXPECT_EQ(views.notices.back().link, "#ADDQUNID:0000002b");
    commands.AcceptInvitationFromLink(kGroup);
    commands.AcceptInvitationFromLink(0x2b);
    EXPECT_TRUE(store.Holds(kGroup));
    EXPECT_TRUE(store.Holds(0x2b));

    // A stranger's invitation that is not kept: following its notice joins nothing and says so.
    DWORD gone = 0x100;
    // Which strangers are kept is not fixed by this test, so it looks for the first room id, from
    // 0x100 on, that is not waiting. The list is finite, so the search ends.
    while (std::any_of(commands.WaitingInvitations().begin(), commands.WaitingInvitations().end(),
                       [gone](const PendingInvitation& w) { return w.record.id == gone; }))
        ++gone;
    views.notices.clear();
    commands.AcceptInvitationFromLink(gone);
    EXPECT_FALSE(store.Holds(gone));
    ASSERT_EQ(views.notices.size(), 1u);
    EXPECT_EQ(views.notices[0].title, "邀请加入群通知");
    EXPECT_NE(views.notices[0].text.find("没有加入群"), std::string::npos);
    // A source address of 0 marks a notice that no host caused, so it is not charged to the
    // inviter.
    EXPECT_EQ(views.notices[0].source.address, 0u);  // the program's own word
    // So do the invitations the emptied notice list took with it.
    commands.ClearPendingInvitations();
    views.notices.clear();
    // Room 0x10a is one of the 40 invited above, 0x100 to 0x127. After the clearing it makes no
    // difference whether it had been kept.
    commands.AcceptInvitationFromLink(0x100 + 10);
    EXPECT_FALSE(store.Holds(0x100 + 10));
    EXPECT_EQ(views.notices.size(), 1u);
}

// An invitation pushed out by its sender's newer ones takes its notice with it and is told as
// dropped, from that sender; so is one refused.
TEST_F(GroupCommandsTest, AnInvitationPushedOutLosesItsNoticeAndIsToldAsDropped)
{
    const int bound = static_cast<int>(PendingInvitations::kBounds.perAddress);
    // Runs one past the bound: ids 0x100 to 0x100 plus the bound. The oldest, 0x100, has to give
    // way, so the first notice left is the one for 0x101.
    for (int i = 0; i <= bound; ++i) {
        const GroupRecord room = Record(0x100 + i, "广告群");
        commands.OnGroupInvite(peer.Send(0x2000c5, FormatShortBody(0x100 + i), &room).get());
    }
    EXPECT_EQ(commands.WaitingInvitations().size(), PendingInvitations::kBounds.perAddress);
    ASSERT_EQ(views.notices.size(), PendingInvitations::kBounds.perAddress);
    EXPECT_EQ(views.notices.front().link, "#ADDQUNID:00000101") << "the first one's notice went";
    EXPECT_EQ(views.droppedInvitations.items, 1);
    EXPECT_EQ(views.droppedInvitations.from, std::vector<DWORD>{inet_addr(kPeerAddress)});

    // A crowd beyond the strangers' part (the peer, unmarked here, among them): whatever is not kept
    // is counted, and exactly the invitations kept have their notices.
    const int crowd = static_cast<int>(PendingInvitations::kBounds.strangers) + 3;
    InviteFromStrangers(crowd, 0x200);
    const std::vector<PendingInvitation>& waiting = commands.WaitingInvitations();
    EXPECT_EQ(waiting.size(), PendingInvitations::kBounds.strangers);
    // Nothing may vanish uncounted. With P as the bound per address and S as the strangers' bound,
    // P+1 and S+3 invitations were sent and S are kept, so the running total of drops is P+4, the
    // first drop included.
    EXPECT_EQ(waiting.size() + views.droppedInvitations.items, static_cast<std::size_t>(bound + 1 + crowd));
    ASSERT_EQ(views.notices.size(), waiting.size());
    // Notices and waiting invitations are compared place by place, so they must agree in order as
    // well as in content.
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        EXPECT_EQ(views.notices[i].link, InvitationNoticeLink(waiting[i].record.id));
        EXPECT_EQ(views.notices[i].extra, GroupIdText(waiting[i].senderAddress));
    }
}

// Each packet breaks one rule and keeps the others, so a check that went missing would let its
// packet through and leave a notice behind.
TEST_F(GroupCommandsTest, BrokenInvitationsAreDropped)
{
    GroupRecord record = Record(kGroup, "研发群");
    std::unique_ptr<MsgPacket> wrongKey = peer.Send(0x2000c5, FormatShortBody(kGroup), &record);
    // Changed after the packet was built, so its key text no longer agrees with the key its sender
    // was made with.
    std::strcpy(wrongKey->macText, kStrangerKey);
    commands.OnGroupInvite(wrongKey.get());
    commands.OnGroupInvite(peer.Send(0x2000c5, FormatShortBody(kGroup + 1), &record).get());
    commands.OnGroupInvite(peer.Send(0xc5, FormatShortBody(kGroup)).get());
    record.id = 0;
    // Body and record agree on 0 here, so it is the zero id itself that is refused, not a
    // mismatch.
    commands.OnGroupInvite(peer.Send(0x2000c5, FormatShortBody(0), &record).get());
    record.id = kGroup;
    std::unique_ptr<MsgPacket> shortRecord = peer.Send(0x2000c5, FormatShortBody(kGroup), &record);
    // The id was restored before this packet was built, and the record is still attached. Only the
    // stated length is lowered, which must be enough to refuse it before the record is read.
    shortRecord->extensionLength = 615;
    commands.OnGroupInvite(shortRecord.get());
    EXPECT_THAT(views.notices, IsEmpty());
    EXPECT_THAT(commands.WaitingInvitations(), IsEmpty());
}

// The machine's own address and even the user's own key do not prove that this program sent an
// invitation. The expectation noted in the store does, and the same packet that waited before is
// accepted at once after it.
TEST_F(GroupCommandsTest, TheCreatorsOwnInvitationIsAcceptedAtOnceAnyOtherFromThisMachineAsks)
{
    PeerManager self{kLocalKey, "198.18.0.1"};
    const GroupRecord record = Record(kGroup, "研发群");
    // Another process of this machine: its invitations, in the user's key or another, wait.
    PeerManager localProcess{kPeerKey, "198.18.0.1"};
    const GroupRecord other = Record(0x2b, "测试群");
    commands.OnGroupInvite(self.Send(0x2000c5, FormatShortBody(kGroup), &record).get());
    commands.OnGroupInvite(localProcess.Send(0x2000c5, FormatShortBody(0x2b), &other).get());
    EXPECT_FALSE(store.HoldsAny());
    EXPECT_THAT(TakeLog(), ElementsAre("notice 邀请加入群通知", "notice 邀请加入群通知"));
    EXPECT_EQ(commands.WaitingInvitations().size(), 2u);
    commands.ClearPendingInvitations();

    store.m_trust.ExpectInvitee(kGroup, self.m_localAddress);  // this program invited its own user
    commands.OnGroupInvite(self.Send(0x2000c5, FormatShortBody(kGroup), &record).get());
    EXPECT_TRUE(store.Holds(kGroup));
    EXPECT_THAT(commands.WaitingInvitations(), IsEmpty());
    // No member is added to the tree at this point. The user's own membership comes with the
    // joined notice that follows, so the count is 0 until then and 1 after it.
    EXPECT_THAT(TakeLog(), ElementsAre("tree insert 研发群 0000002a", "notice 加入群通知"));

    // Its own joined notice comes back through the multicast loop: a membership, saved, no notice.
    commands.OnGroupMemberJoined(self.Send(0xc6, FormatMarkedBody(kGroup, "")).get());
    EXPECT_TRUE(store.IsMember(kGroup, kLocalKey));
    EXPECT_EQ(store.Find(kGroup)->memberCount, 1);
    EXPECT_GE(saves, 1);
    EXPECT_THAT(TakeLog(), IsEmpty());
}

TEST_F(GroupCommandsTest, AJoinedHostBecomesAMemberOnlyWhenInvitedFromHereAndIsCountedOnce)
{
    store.AppendAccepted(Record(kGroup, "研发群"), 0, kLocalKey);
    // The stranger is listed as well, to show that being a known host is not enough to join by
    // one's own word.
    AddBuddy(strangerBuddy, "stranger", "198.18.0.9", kStrangerKey, "路人");
    commands.OnGroupMemberJoined(peer.Send(0xc6, FormatMarkedBody(kGroup, "")).get());  // not invited
    commands.OnGroupMemberJoined(stranger.Send(0xc6, FormatMarkedBody(kGroup, "")).get());
    EXPECT_EQ(store.Find(kGroup)->memberCount, 0);
    EXPECT_THAT(TakeLog(), IsEmpty());
    EXPECT_EQ(saves, 0);

    // An expected invitee is a pair of room and address. This is the only change before the same
    // joined notice is taken, so it is what makes the difference.
    store.m_trust.ExpectInvitee(kGroup, inet_addr(kPeerAddress));
    commands.OnGroupMemberJoined(peer.Send(0xc6, FormatMarkedBody(kGroup, "")).get());
    EXPECT_EQ(store.Find(kGroup)->memberCount, 1);
    EXPECT_THAT(TakeLog(), ElementsAre("tree add AABBCCDDEE01", "notice 群增加成员通知"));
    EXPECT_EQ(views.notices.back().text, "用户 老王(AABBCCDDEE01) 加入群:研发群");
    EXPECT_EQ(views.notices.back().link, "#QUNID:0000002a");
    EXPECT_EQ(views.notices.back().source.address, inet_addr(kPeerAddress));

    views.OpenWindow(kGroup);
    const int savesBefore = saves;
    // A repeated joined notice draws the member again, now also in the open window, and saves, but
    // leaves the count at 1 and raises no second notice.
    commands.OnGroupMemberJoined(peer.Send(0xc6, FormatMarkedBody(kGroup, "")).get());
    EXPECT_EQ(store.Find(kGroup)->memberCount, 1);
    EXPECT_THAT(TakeLog(), ElementsAre("tree add AABBCCDDEE01", "window add AABBCCDDEE01", "count"));
    EXPECT_GT(saves, savesBefore);

    // The member's key from another address, or a group that is not held, gains nothing.
    PeerManager forger{kPeerKey, "198.18.0.9"};
    commands.OnGroupMemberJoined(forger.Send(0xc6, FormatMarkedBody(kGroup, "")).get());
    commands.OnGroupMemberJoined(peer.Send(0xc6, FormatMarkedBody(kGroup + 1, "")).get());
    EXPECT_FALSE(store.IsMember(kGroup + 1, kPeerKey));
    EXPECT_THAT(TakeLog(), IsEmpty());
}

TEST_F(GroupCommandsTest, ADepartureCountsOnlyForAMemberHowOftenItComes)
{
    HoldGroup();
    FakeWindow& window = views.OpenWindow(kGroup);
    // The text of a departure ends at the next '#', so "junk" must not reach the window line. A
    // chat message is treated differently: there "hi#there" stays whole.
    const std::string text = FormatMarkedBody(kGroup, "老王(laowang)(AABBCCDDEE01) 离开了此群.#junk");
    commands.OnGroupMemberLeft(peer.Send(0xc8, text).get());
    EXPECT_FALSE(store.IsMember(kGroup, kPeerKey));
    EXPECT_EQ(store.Find(kGroup)->memberCount, 0);
    EXPECT_THAT(TakeLog(), ElementsAre("tree remove AABBCCDDEE01", "window remove AABBCCDDEE01",
                                       "line 老王(laowang)(AABBCCDDEE01) 离开了此群.", "count", "notice 离开群通知"));
    EXPECT_EQ(views.notices.back().source.address, inet_addr(kPeerAddress));
    (void)window;
    // The first departure ended the membership, so the repeated one finds no member to remove. The
    // count stays at 0 and does not go below it.
    commands.OnGroupMemberLeft(peer.Send(0xc8, text).get());
    EXPECT_EQ(store.Find(kGroup)->memberCount, 0);
    EXPECT_THAT(TakeLog(), IsEmpty());

    // A departure in a member's name from another host changes nothing.
    store.AddMembership(kGroup, kPeerKey);
    PeerManager forger{kPeerKey, "198.18.0.9"};
    commands.OnGroupMemberLeft(forger.Send(0xc8, text).get());
    EXPECT_TRUE(store.IsMember(kGroup, kPeerKey));
    EXPECT_THAT(TakeLog(), IsEmpty());
}

// A removal is obeyed in two cases: it comes from the owner's vouched key at its own address, or
// this program announced it to the store beforehand. A request from another listed member leaves
// the decision to the user, and one from an unlisted host is not even shown.
TEST_F(GroupCommandsTest, OnlyTheOwnerOrTheMachineItselfRemovesTheLocalUserOthersOnlyAsk)
{
    HoldGroup();
    AddBuddy(strangerBuddy, "stranger", "198.18.0.9", kStrangerKey, "路人");
    AddBuddy(selfBuddy, "me", "198.18.0.1", kLocalKey, "小张");
    store.AddMembership(kGroup, kStrangerKey);  // a member, but not the owner
    NoticeLinkRouter router;
    RegisterGroupNoticeLinks(router, commands, views);
    PeerManager unknown{"AABBCCDDEE77", "198.18.0.77"};
    PeerManager forger{kPeerKey, "198.18.0.9"};  // the owner's key from the stranger's host
    // Four packets lead to one notice: the unlisted host and the owner's key from the wrong host
    // are dropped, and the stranger's second request repeats one that is already open.
    commands.OnGroupMemberRemoved(unknown.Send(0xc7, FormatShortBody(kGroup)).get());
    commands.OnGroupMemberRemoved(stranger.Send(0xc7, FormatShortBody(kGroup)).get());
    commands.OnGroupMemberRemoved(stranger.Send(0xc7, FormatShortBody(kGroup)).get());
    commands.OnGroupMemberRemoved(forger.Send(0xc7, FormatShortBody(kGroup)).get());
    EXPECT_TRUE(store.Holds(kGroup));
    EXPECT_THAT(TakeSent(), IsEmpty());
    // One request per room and remover: a notice whose word leaves the room.
    EXPECT_THAT(TakeLog(), ElementsAre("notice 离开群请求"));
    EXPECT_EQ(views.notices.back().text,
              "路人(stranger)(AABBCCDDEE09) 请您离开群:研发群.\r\n您是否同意离开该群?");
    EXPECT_EQ(views.notices.back().link, "#LEAVEQUNID:0000002a");
    EXPECT_EQ(views.notices.back().source.address, inet_addr("198.18.0.9"));
    EXPECT_EQ(router.ActionWord("#LEAVEQUNID:0000002a"), "离开");
    EXPECT_TRUE(router.Follow("#LEAVEQUNID:0000002a", ""));
    EXPECT_FALSE(store.HoldsAny());
    EXPECT_EQ(TakeSent().front(), "c8 226.81.9.8:2425 QUNMSGMARK#0000002a#小张(MYPC)(0011223344AA) 离开了此群.");
    // The router still reports the link as handled, although there is no room left to leave and
    // nothing is sent.
    EXPECT_TRUE(router.Follow("#LEAVEQUNID:0000002a", ""));  // not held: nothing
    EXPECT_THAT(TakeSent(), IsEmpty());
    TakeLog();

    HoldGroup();
    FakeWindow& window = views.OpenWindow(kGroup);
    GroupMember member{};
    member.address = inet_addr("198.18.0.7");
    member.port = htons(2425);
    // The open window's member list supplies the hosts to tell directly, so the departure goes out
    // twice: once to the multicast group and once to this member.
    window.members = {member};
    // HoldGroup does not join the multicast group, so the flag is set by hand. Leaving the last
    // held room has to clear it.
    manager.m_joined = TRUE;
    commands.OnGroupMemberRemoved(peer.Send(0xc7, FormatShortBody(kGroup)).get());  // the owner
    EXPECT_FALSE(store.HoldsAny());
    EXPECT_THAT(store.m_memberships, IsEmpty());
    EXPECT_FALSE(manager.m_joined);
    // Built once because the packets and the window must carry the same words. The remover is
    // named first, which the short text of a departure by the user's own choice lacks.
    const std::string departure = "老王(laowang)(AABBCCDDEE01) 请 小张(MYPC)(0011223344AA) 离开了此群.";
    EXPECT_THAT(TakeSent(), ElementsAre("c8 226.81.9.8:2425 QUNMSGMARK#0000002a#" + departure,
                                        "c8 198.18.0.7:2425 QUNMSGMARK#0000002a#" + departure));
    EXPECT_THAT(TakeLog(), ElementsAre("tree delete 0000002a", "line " + departure, "window remove 0011223344AA",
                                       "notice 离开群通知"));

    // From this machine's address but not sent by this program: the user is asked.
    HoldGroup();
    // Forgets the requests from the first part, so that whether the user is asked here depends on
    // these packets alone.
    router.NoticesEmptied();
    TakeLog();
    PeerManager local{kLocalKey, "198.18.0.1"};
    PeerManager localOwner{kPeerKey, "198.18.0.1"};
    commands.OnGroupMemberRemoved(local.Send(0xc7, FormatShortBody(kGroup)).get());
    // Two packets in two keys come from one address, and the user is asked once. The owner's key
    // does not help here, because it is vouched for at another address.
    commands.OnGroupMemberRemoved(localOwner.Send(0xc7, FormatShortBody(kGroup)).get());
    EXPECT_TRUE(store.Holds(kGroup));
    EXPECT_THAT(TakeSent(), IsEmpty());
    EXPECT_THAT(TakeLog(), ElementsAre("notice 离开群请求"));

    // Removed by this program itself: the short text.
    store.m_trust.ExpectOwnRemoval(kGroup);
    commands.OnGroupMemberRemoved(local.Send(0xc7, FormatShortBody(kGroup)).get());
    EXPECT_FALSE(store.HoldsAny());
    EXPECT_EQ(TakeSent().front(), "c8 226.81.9.8:2425 QUNMSGMARK#0000002a#小张(MYPC)(0011223344AA) 离开了此群.");
}

TEST_F(GroupCommandsTest, TextsNameMembersAsTheProgramKnowsThemWhereARecordOrNicknameLacksTheName)
{
    // A room made by a user without a nickname names its owner by key alone; the user without a
    // nickname goes by the login name.
    GroupRecord record = Record(kGroup, "研发群");
    // The peer is both inviter and owner here, so accepting vouches for the owner's key at its
    // address. That is why the removal below is obeyed at once and its text can be checked.
    std::strcpy(record.owner, "(AABBCCDDEE01)");
    commands.OnGroupInvite(peer.Send(0x2000c5, FormatShortBody(kGroup), &record).get());
    settings.NICKNAMESTR_STR[0] = '\0';
    std::strcpy(manager.m_userName, "zhang");
    commands.AcceptInvitationFromLink(kGroup);
    TakeSent();
    views.OpenWindow(kGroup);
    commands.OnGroupMemberRemoved(peer.Send(0xc7, FormatShortBody(kGroup)).get());
    EXPECT_EQ(TakeSent().front(),
              "c8 226.81.9.8:2425 QUNMSGMARK#0000002a#老王(laowang)(AABBCCDDEE01) 请 zhang(MYPC)(0011223344AA) 离开了此群.");

    // A key nobody is known by stays a key; a text that names no key stays as it is.
    const auto named = [](std::string_view text) {
        // The lookup answers with an empty name for an unknown key, and the text is then left
        // alone, brackets included.
        return NamedMemberText(text, [](std::string_view key) { return key == "AABBCCDDEE01" ? "老王" : ""; });
    };
    EXPECT_EQ(named("AABBCCDDEE01"), "老王");
    // A name already in the text wins over the one the lookup knows, so the result is not the
    // peer's name.
    EXPECT_EQ(named("小李(AABBCCDDEE01)"), "小李");
    EXPECT_EQ(named("(AABBCCDDEE02)"), "(AABBCCDDEE02)");
    EXPECT_EQ(named("某人"), "某人");
}

TEST_F(GroupCommandsTest, TheRoomWindowCountsTheMembersAsTheyComeAndGo)
{
    HoldGroup();
    FakeWindow& window = views.OpenWindow(kGroup);
    AddBuddy(strangerBuddy, "stranger", "198.18.0.9", kStrangerKey, "路人");
    // The stranger's joined notice would be ignored without this, and the count would stay at 1.
    store.m_trust.ExpectInvitee(kGroup, inet_addr("198.18.0.9"));
    commands.OnGroupMemberJoined(stranger.Send(0xc6, FormatMarkedBody(kGroup, "")).get());
    EXPECT_EQ(window.memberCount, 2);
    commands.OnGroupMemberLeft(peer.Send(0xc8, FormatMarkedBody(kGroup, "老王 离开了此群.#")).get());
    EXPECT_EQ(window.memberCount, 1);
}

// One row of the message mode table: the mode and the window's state going in, the log and the
// unread count expected. The tray comes last with a default, so rows name it only where it is
// missing.
struct MessageModeCase {
    int mode;
    BOOL visible;
    std::vector<std::string> log;
    int unread;
    BOOL tray = TRUE;
};

TEST_F(GroupCommandsTest, AMessageIsPresentedByTheGroupsMessageMode)
{
    // A visible window gives the same result in the rows for modes 0, 2 and 3; the mode matters
    // while the window is hidden. Mode 0 queues, 1 brings the window up, 2 counts the message as
    // unread and refreshes the tree text, 3 shows quietly and queues, and 4 drops it before a
    // window is opened. Mode 7 has no treatment of its own: the message is shown and sounded, then
    // left.
    const MessageModeCase cases[] = {
        {0, FALSE, {"open hidden", "attach", "show hi#there", "sound", "queue"}, 0},
        // Without a tray nothing would show the queue: the content pops up as well.
        {0, FALSE, {"open hidden", "attach", "show quietly hi#there", "sound", "queue"}, 0, FALSE},
        {0, TRUE, {"show hi#there", "sound", "activate"}, 0},
        {1, FALSE, {"open hidden", "attach", "show hi#there", "sound", "activate"}, 0},
        {2, FALSE, {"open hidden", "attach", "show hi#there", "sound", "tree text 0000002a"}, 1},
        {2, TRUE, {"show hi#there", "sound", "activate"}, 0},
        // The window made hidden for the message waits in the queue, which lets it go.
        {3, FALSE, {"open hidden", "attach", "show quietly hi#there", "sound", "queue"}, 0},
        {3, TRUE, {"show hi#there", "sound", "activate"}, 0},
        {4, FALSE, {}, 0},
        {7, FALSE, {"open hidden", "attach", "show hi#there", "sound"}, 0},
    };
    for (const MessageModeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " visible " << c.visible);
        // Assigned to the same object, because the commands and the settings links refer to it. A
        // fresh store also starts the unread count at 0 for the next row.
        store = GroupStore();
        // A window left from the previous row would be found again, and "open hidden" and "attach"
        // would be missing from the log.
        views.windows.clear();
        views.tray = c.tray;
        HoldGroup(c.mode);
        if (c.visible) {
            FakeWindow& window = views.OpenWindow(kGroup);
            window.visible = TRUE;
            // Without this the prepared window would be attached on its first message, and the
            // rows for a visible window expect no "attach".
            window.initialized = TRUE;
        }
        TakeLog();
        commands.OnGroupMessage(peer.Send(0x400023, FormatMarkedBody(kGroup, "hi#there")).get());
        EXPECT_EQ(TakeLog(), c.log);
        EXPECT_EQ(store.Find(kGroup)->unreadCount, c.unread);
    }
}

// Membership and address are both needed to be heard. A member known from an earlier run has no
// tied address yet, so its messages are dropped until it proves itself with a copy of the room.
TEST_F(GroupCommandsTest, OnlyAMemberSpeakingFromItsTiedAddressIsShown)
{
    HoldGroup(1);
    constexpr char kMemberKey[] = "AABBCCDDEE08";
    AddBuddy(memberBuddy, "member", "198.18.0.8", kMemberKey, "成员");
    AddBuddy(strangerBuddy, "stranger", "198.18.0.9", kStrangerKey, "路人");
    store.AddMembership(kGroup, kMemberKey);  // a member since an earlier run: not tied yet
    PeerManager member{kMemberKey, "198.18.0.8"};
    const struct {
        const char* who;
        const char* key;
        const char* address;
    } dropped[] = {
        {"a stranger", kStrangerKey, "198.18.0.9"},
        {"the owner's key from another host", kPeerKey, "198.18.0.9"},
        {"the owner's key from this machine", kPeerKey, "198.18.0.1"},
        {"a member not tied yet", kMemberKey, "198.18.0.8"},
    };
    for (const auto& c : dropped) {
        SCOPED_TRACE(c.who);
        PeerManager sender{c.key, c.address};
        commands.OnGroupMessage(sender.Send(0x400023, FormatMarkedBody(kGroup, "广告")).get());
        EXPECT_THAT(TakeLog(), IsEmpty());
        // Speaking in a room must not make the speaker a member.
        EXPECT_FALSE(store.IsMember(kGroup, kStrangerKey));
    }
    // The member shows its copy of the room (its answer to the announcement) and is then heard.
    const GroupRecord copy = Record(kGroup, "研发群");
    // The copy carries the true creation time, and the member is listed under this key at this
    // address, so the key is tied to it. The identical kind of message dropped above is now shown.
    commands.OnGroupInfo(member.Send(0xc9, FormatMarkedBody(kGroup, ""), &copy).get());
    TakeLog();
    commands.OnGroupMessage(member.Send(0x400023, FormatMarkedBody(kGroup, "hi")).get());
    EXPECT_THAT(TakeLog(), ElementsAre("open hidden", "attach", "show hi", "sound", "activate"));
    commands.OnGroupMessage(peer.Send(0x400023, FormatMarkedBody(kGroup, "owner")).get());
    // The window from the previous message is still open, attached and visible, so none of the
    // opening steps come again.
    EXPECT_THAT(TakeLog(), ElementsAre("show owner", "sound", "activate"));
}

// The answer of ShowRecvMessage ends the handling: mode 0 would queue a message shown in a hidden
// window, but the log stops after the refused one.
TEST_F(GroupCommandsTest, AMessageNotShownOrForAnotherGroupChangesNothingElse)
{
    HoldGroup(0);
    settings.NOQUNBEEP_STR = 0;
    views.OpenWindow(kGroup).shows = FALSE;
    commands.OnGroupMessage(peer.Send(0x400023, FormatMarkedBody(kGroup, "spam")).get());
    EXPECT_THAT(TakeLog(), ElementsAre("attach", "show spam"));

    commands.OnGroupMessage(peer.Send(0x400023, FormatMarkedBody(kGroup + 1, "hi")).get());
    std::unique_ptr<MsgPacket> plain = peer.Send(0x400023, FormatMarkedBody(kGroup, "hi"));
    // The packet is complete apart from its level, so it is the zero alone that keeps this message
    // for a held group from being shown.
    plain->extensionLevel = 0;
    commands.OnGroupMessage(plain.get());
    EXPECT_THAT(TakeLog(), IsEmpty());
}

// Taking a record and answering one are separate rights. A newer copy is taken from the owner at
// its vouched address, if it does not name another owner; an older copy is answered with the local
// one if its sender shows itself to be a member.
TEST_F(GroupCommandsTest, ARecordCopyIsTakenFromTheOwnerOnlyAndAnsweredToMembersOnly)
{
    HoldGroup();
    constexpr char kMemberKey[] = "AABBCCDDEE08";
    store.AddMembership(kGroup, kMemberKey);
    AddBuddy(memberBuddy, "member", "198.18.0.8", kMemberKey, "成员");
    AddBuddy(strangerBuddy, "stranger", "198.18.0.9", kStrangerKey, "路人");
    PeerManager member{kMemberKey, "198.18.0.8"};
    PeerManager forger{kPeerKey, "198.18.0.9"};  // the owner's key from another host
    // Refers to the record inside the store, so the later checks through it also show that the
    // update was made in place.
    GroupRecord& local = *store.Find(kGroup);
    local.unreadCount = 3;
    FakeWindow& window = views.OpenWindow(kGroup);

    GroupRecord newer = Record(kGroup, "新名字", 46001.0);
    // These three fields belong to the sender's own copy. They get values unlike the local ones so
    // that taking them over by mistake would show below.
    newer.messageMode = 4;
    newer.memberCount = 9;
    std::strcpy(newer.keeperKey, kPeerKey);
    GroupRecord newOwner = newer;
    std::strcpy(newOwner.owner, "路人(AABBCCDDEE09)");
    GroupRecord forged = newer;  // a stranger knows the id and the owner, not when the room was made
    forged.created = 46000.25;
    // Four newer copies are refused in turn: wrong creation time, the owner's key from another
    // host, a member who is not the owner, and the owner's own copy naming a new owner.
    commands.OnGroupInfo(stranger.Send(0xc9, FormatMarkedBody(kGroup, ""), &forged).get());
    commands.OnGroupInfo(forger.Send(0xc9, FormatMarkedBody(kGroup, ""), &newer).get());
    commands.OnGroupInfo(member.Send(0xc9, FormatMarkedBody(kGroup, ""), &newer).get());
    commands.OnGroupInfo(peer.Send(0xc9, FormatMarkedBody(kGroup, ""), &newOwner).get());
    EXPECT_STREQ(store.Find(kGroup)->name, "研发群");
    EXPECT_STREQ(store.Find(kGroup)->owner, "老王(AABBCCDDEE01)");
    EXPECT_THAT(TakeSent(), IsEmpty());

    const int savesBefore = saves;
    commands.OnGroupInfo(peer.Send(0xc9, FormatMarkedBody(kGroup, ""), &newer).get());
    EXPECT_STREQ(local.name, "新名字");
    EXPECT_EQ(local.memberCount, 2);  // the memberships held here, not the sender's count
    EXPECT_EQ(local.unreadCount, 3);
    EXPECT_EQ(local.messageMode, 0);
    EXPECT_STREQ(local.keeperKey, kLocalKey);
    EXPECT_STREQ(window.record.name, "新名字");
    // The title gives the id in decimal, 42, where the tree and the links use the hex form
    // 0000002a.
    EXPECT_THAT(TakeLog(), ElementsAre("count", "title 新名字 - 群(42)", "tree text 0000002a"));
    EXPECT_GT(saves, savesBefore);
    EXPECT_THAT(TakeSent(), IsEmpty());

    // Equal: no traffic. Older: the local copy goes out, to members only.
    commands.OnGroupInfo(peer.Send(0xc9, FormatMarkedBody(kGroup, ""), &newer).get());
    EXPECT_THAT(TakeSent(), IsEmpty());
    // Older than the 46001 now held, so the sender is behind and needs the local copy. The name
    // must stay as it is.
    GroupRecord older = Record(kGroup, "旧名字", 45000.0);
    forged = older;
    forged.created = 46000.25;
    commands.OnGroupInfo(stranger.Send(0xc9, FormatMarkedBody(kGroup, ""), &forged).get());
    EXPECT_THAT(TakeSent(), IsEmpty());
    commands.OnGroupInfo(member.Send(0xc9, FormatMarkedBody(kGroup, ""), &older).get());
    EXPECT_STREQ(local.name, "新名字");
    EXPECT_THAT(TakeSent(), ElementsAre("2000c9 226.81.9.8:2425 QUNMSGMARK#0000002a#"));

    // A record whose id is not the body's, or for a group not held, is never taken.
    commands.OnGroupInfo(peer.Send(0xc9, FormatMarkedBody(kGroup + 1, ""), &newer).get());
    GroupRecord foreign = Record(kGroup + 1, "别的", 47000.0);
    commands.OnGroupInfo(peer.Send(0xc9, FormatMarkedBody(kGroup + 1, ""), &foreign).get());
    EXPECT_EQ(store.m_records.size(), 1u);
    EXPECT_THAT(TakeSent(), IsEmpty());
}

// A member from elsewhere can become known without an invitation from here: its copy must have the
// true creation time, and its key must be listed at the address it sends from. The first three
// senders each lack one of these.
TEST_F(GroupCommandsTest, ACopyOfTheRoomAsItsMembersHoldItMakesItsSenderAMember)
{
    store.AppendAccepted(Record(kGroup, "研发群"), 0, kLocalKey);
    const GroupRecord copy = Record(kGroup, "研发群");
    PeerManager unlisted{"AABBCCDDEE77", "198.18.0.77"};
    commands.OnGroupInfo(unlisted.Send(0xc9, FormatMarkedBody(kGroup, ""), &copy).get());
    EXPECT_FALSE(store.IsMember(kGroup, "AABBCCDDEE77"));  // a host that never announced itself
    AddBuddy(strangerBuddy, "stranger", "198.18.0.9", kStrangerKey, "路人");
    GroupRecord guessed = Record(kGroup, "研发群");
    guessed.created = 46000.5;  // the id and owner are known to many, the creation time to members
    commands.OnGroupInfo(stranger.Send(0xc9, FormatMarkedBody(kGroup, ""), &guessed).get());
    EXPECT_FALSE(store.IsMember(kGroup, kStrangerKey));

    PeerManager forger{kPeerKey, "198.18.0.9"};  // a listed key from another host
    commands.OnGroupInfo(forger.Send(0xc9, FormatMarkedBody(kGroup, ""), &copy).get());
    EXPECT_FALSE(store.IsMember(kGroup, kPeerKey));
    commands.OnGroupInfo(stranger.Send(0xc9, FormatMarkedBody(kGroup, ""), &copy).get());
    EXPECT_TRUE(store.IsMember(kGroup, kStrangerKey));
    EXPECT_EQ(store.Find(kGroup)->memberCount, 1);
    EXPECT_THAT(views.notices, IsEmpty());
    // Its key is tied to its address from now on.
    PeerManager impostor{kStrangerKey, "198.18.0.10"};
    GroupIdList list;
    // The list names the room on purpose: a believed member would get the record and an answer, so
    // silence shows that the key is refused at the second address.
    list.Append(kGroup);
    commands.OnGroupListSync(impostor.Send(0xca, list.Text()).get(), TRUE);
    EXPECT_THAT(TakeSent(), IsEmpty());
}

// Uses a list of three rooms that differ in standing: 0x2a is held here with the asker as member,
// 0x2b is held but the asker is not known in it, and 0x99 is not held. Only the first may appear
// in what goes out.
TEST_F(GroupCommandsTest, ListsNameOnlyTheAskersRoomsAndTeachDeparturesButNoJoins)
{
    HoldGroup();
    store.AppendAccepted(Record(0x2b, "第二群"), 0, kLocalKey);
    settings.broadcastNodes.push_back({"198.19.255.255", inet_addr("198.19.255.255")});
    // A dial-up host has its own port, so the expected packet goes to 2426 while the other targets
    // use 2425.
    settings.dialUpHosts.push_back({inet_addr("198.18.0.50"), htons(2426)});

    GroupIdList peerList;
    peerList.Append(kGroup);
    peerList.Append(0x2b);
    peerList.Append(0x99);
    // TRUE asks for an answer. The answer itself is handled with FALSE, which keeps two machines
    // from answering each other without end.
    commands.OnGroupListSync(peer.Send(0xca, peerList.Text()).get(), TRUE);
    // The asker's rooms to every announcement target, then the answer to the asker.
    EXPECT_THAT(TakeSent(), ElementsAre("2000c9 226.81.9.8:2425 QUNMSGMARK#0000002a#",
                                        "2000c9 198.19.255.255:2425 QUNMSGMARK#0000002a#",
                                        "2000c9 198.18.0.50:2426 QUNMSGMARK#0000002a#",
                                        "cb 198.18.0.7:2425 QUNMSGMARK#0000002a#"));
    EXPECT_FALSE(store.IsMember(0x2b, kPeerKey));
    EXPECT_THAT(TakeLog(), IsEmpty());

    // A stranger, or the member's key from another host, is told nothing and changes nothing.
    PeerManager forger{kPeerKey, "198.18.0.9"};
    GroupIdList other;
    other.Append(0x99);
    commands.OnGroupListSync(stranger.Send(0xca, peerList.Text()).get(), TRUE);
    // This list leaves out the shared room, so believing it would end the peer's membership, which
    // is checked next.
    commands.OnGroupListSync(forger.Send(0xca, other.Text()).get(), TRUE);
    EXPECT_THAT(TakeSent(), IsEmpty());
    EXPECT_TRUE(store.IsMember(kGroup, kPeerKey));

    // The member's answer without the room: it left, without a notice, and is not answered.
    commands.OnGroupListSync(peer.Send(0xcb, other.Text()).get(), FALSE);
    EXPECT_FALSE(store.IsMember(kGroup, kPeerKey));
    EXPECT_EQ(store.Find(kGroup)->memberCount, 0);
    EXPECT_THAT(TakeLog(), ElementsAre("tree remove AABBCCDDEE01"));
    EXPECT_THAT(TakeSent(), IsEmpty());
    EXPECT_THAT(views.notices, IsEmpty());
}

// Records kept under another key than the user's are set aside before anything is sent, so they
// appear neither as records nor in the list. They move to the parked records and leave the id
// index, and are not deleted.
TEST_F(GroupCommandsTest, TheAnnouncementParksOtherMachinesRecordsAndListsTheRest)
{
    commands.AnnounceGroups();
    EXPECT_THAT(TakeSent(), IsEmpty());  // nothing held, nothing sent

    store.AppendAccepted(Record(1, "mine"), 0, kLocalKey);
    store.AppendAccepted(Record(2, "copied"), 0, "OTHER0000001");
    store.AppendAccepted(Record(3, "mine too"), 0, kLocalKey);
    commands.AnnounceGroups();
    // The record appended last goes out first, and the list names the rooms in the same order: 3,
    // then 1.
    EXPECT_THAT(TakeSent(), ElementsAre("2000c9 226.81.9.8:2425 QUNMSGMARK#00000003#",
                                        "2000c9 226.81.9.8:2425 QUNMSGMARK#00000001#",
                                        "ca 255.255.255.255:2425 QUNMSGMARK#00000003#00000001#"));
    ASSERT_EQ(store.m_parked.size(), 1u);
    EXPECT_EQ(store.m_parked[0].id, 2u);
    EXPECT_EQ(store.m_idMap.count(2), 0u);
}

TEST_F(GroupCommandsTest, ABuddyShownOnlineAppearsInTheGroupsItIsAMemberOf)
{
    HoldGroup();
    store.AppendAccepted(Record(0x2b, "第二群"), 0, kLocalKey);
    // An open window for the room the peer is not in: a member drawn there by mistake would log
    // "window add".
    views.OpenWindow(0x2b);
    commands.ShowMemberOnline(&peerBuddy);
    // Only where it is a member, and no membership is made.
    EXPECT_THAT(TakeLog(), ElementsAre("tree add AABBCCDDEE01"));
    EXPECT_FALSE(store.IsMember(0x2b, kPeerKey));

    // Two reasons to draw nothing are tried one after the other, a tree that is not there and a
    // host of level 0. The single check at the end covers both.
    views.hasTree = false;
    commands.ShowMemberOnline(&peerBuddy);
    peerBuddy.extensionLevel = 0;
    views.hasTree = true;
    commands.ShowMemberOnline(&peerBuddy);
    EXPECT_THAT(TakeLog(), IsEmpty());
}

TEST_F(GroupCommandsTest, AnOwnerKeyNobodyVouchedForChangesNothingItsChangeAndRemovalOnlyAsk)
{
    store.AppendAccepted(Record(kGroup, "研发群"), 0, kLocalKey);  // held since an earlier run
    // Two listed hosts now share the owner's key at different addresses. With no earlier vouching
    // there is no way to tell which is real, so both are treated alike.
    AddBuddy(strangerBuddy, "stranger", "198.18.0.9", kPeerKey, "路人");  // announced with the owner's key
    NoticeLinkRouter router;
    RegisterGroupNoticeLinks(router, commands, views);
    PeerManager impostor{kPeerKey, "198.18.0.9"};
    const GroupRecord renamed = Record(kGroup, "改名", 46001.0);
    // Each sender gives two notices from three packets: one for the change, whose repetition is
    // not told again, and one for the removal. That makes the four log entries below.
    for (PeerManager* sender : {&impostor, &peer}) {
        commands.OnGroupInfo(sender->Send(0xc9, FormatMarkedBody(kGroup, ""), &renamed).get());
        commands.OnGroupInfo(sender->Send(0xc9, FormatMarkedBody(kGroup, ""), &renamed).get());  // told once
        commands.OnGroupMemberRemoved(sender->Send(0xc7, FormatShortBody(kGroup)).get());
    }
    EXPECT_STREQ(store.Find(kGroup)->name, "研发群");
    EXPECT_FALSE(store.IsMember(kGroup, kPeerKey));
    EXPECT_THAT(TakeSent(), IsEmpty());
    EXPECT_THAT(TakeLog(), ElementsAre("notice 群资料修改请求", "notice 离开群请求", "notice 群资料修改请求",
                                       "notice 离开群请求"));
    EXPECT_EQ(views.notices[0].text,
              "路人(stranger)(AABBCCDDEE01) 修改了群:研发群 的资料, 新群名:改名.\r\n此群主尚未确认, 您是否同意采用?");
    // The link carries the room id and then the sender's address, eight hex digits each. The room
    // is the same in both requests, so the last part, 09 or 07 in front, decides whose change is
    // taken.
    EXPECT_EQ(views.notices[0].link, "#TAKEQUNINFO:0000002a090012c6");
    EXPECT_EQ(views.notices[0].source.address, inet_addr("198.18.0.9"));
    EXPECT_EQ(views.notices[2].link, "#TAKEQUNINFO:0000002a070012c6");
    EXPECT_EQ(router.ActionWord("#TAKEQUNINFO:0000002a070012c6"), "同意");

    // The user takes the real owner's change: the owner's key is vouched for at its address.
    EXPECT_TRUE(router.Follow("#TAKEQUNINFO:0000002a070012c6", ""));
    EXPECT_STREQ(store.Find(kGroup)->name, "改名");
    EXPECT_TRUE(router.Follow("#TAKEQUNINFO:0000002a090012c6", ""));  // the other host's stays refused
    const GroupRecord forged = Record(kGroup, "路人改的", 46002.0);
    commands.OnGroupInfo(impostor.Send(0xc9, FormatMarkedBody(kGroup, ""), &forged).get());
    EXPECT_STREQ(store.Find(kGroup)->name, "改名");
    const GroupRecord later = Record(kGroup, "再改名", 46003.0);
    commands.OnGroupInfo(peer.Send(0xc9, FormatMarkedBody(kGroup, ""), &later).get());
    EXPECT_STREQ(store.Find(kGroup)->name, "再改名");
    EXPECT_TRUE(router.Follow("#TAKEQUNINFO:zz", ""));  // a broken link does nothing
    router.NoticesEmptied();
    // The same packet only asked before the key was vouched for; now it ends the holding at once.
    commands.OnGroupMemberRemoved(peer.Send(0xc7, FormatShortBody(kGroup)).get());
    EXPECT_FALSE(store.HoldsAny());
}

// Accepting an invitation says something about the host that sent it, not about the owner its
// record names. The owner's key therefore stays unvouched, and its changes and removals still go
// through the user.
TEST_F(GroupCommandsTest, AcceptingAMembersInvitationVouchesForTheInviterAloneTheOwnerKeysWordAsks)
{
    constexpr char kMemberKey[] = "AABBCCDDEE08";
    AddBuddy(memberBuddy, "member", "198.18.0.8", kMemberKey, "成员");
    PeerManager member{kMemberKey, "198.18.0.8"};  // an administrator, not the owner, invites
    // The invitation notice shows the user name next to the address, so it is set to match the
    // listed host.
    std::strcpy(member.m_userName, "member");
    std::strcpy(member.m_hostName, "member");
    PeerManager impostor{kPeerKey, "198.18.0.9"};
    const GroupRecord record = Record(kGroup, "研发群");
    const GroupRecord renamed = Record(kGroup, "改名", 46001.0);
    // Whoever lists the owner's key when the user accepts, alone or not: the owner away and a
    // stranger announcing its key, or the owner there.
    const struct {
        const char* what;
        PeerManager* ownerKeyHost;
        bool listedToo;
    } cases[] = {{"the owner listed alone", &peer, false},
                 {"a stranger listed alone with the owner's key", &impostor, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store = GroupStore();
        views.notices.clear();
        if (c.listedToo) {
            // Leaves the other host as the single holder of the owner's key, so being listed alone
            // is shown not to count as proof.
            engine.Hosts().Remove(&peerBuddy);
            AddBuddy(strangerBuddy, "stranger", "198.18.0.9", kPeerKey, "路人");
        }
        commands.OnGroupInvite(member.Send(0xa000c5, FormatShortBody(kGroup), &record).get());
        // The notice names the host that sent the invitation, not the owner inside its record.
        ASSERT_FALSE(views.notices.empty());
        EXPECT_EQ(views.notices.back().text,
                  "您被 成员(member/198.18.0.8) 邀请加入群:研发群.\r\n您是否同意加入该群?");
        commands.AcceptInvitationFromLink(kGroup);
        ASSERT_TRUE(store.Holds(kGroup));
        EXPECT_EQ(views.notices.back().text, "您已被 成员(member/198.18.0.8) 加入群:研发群");
        EXPECT_TRUE(store.m_trust.VouchedAt(kMemberKey, member.m_localAddress));
        EXPECT_FALSE(store.m_trust.Vouched(kPeerKey));
        TakeSent();
        // The owner key's rename and removal only ask.
        commands.OnGroupInfo(c.ownerKeyHost->Send(0xc9, FormatMarkedBody(kGroup, ""), &renamed).get());
        commands.OnGroupMemberRemoved(c.ownerKeyHost->Send(0xc7, FormatShortBody(kGroup)).get());
        ASSERT_TRUE(store.Holds(kGroup));
        EXPECT_STREQ(store.Find(kGroup)->name, "研发群");
        ASSERT_GE(views.notices.size(), 2u);
        // The change was sent before the removal, so its request is the last but one.
        EXPECT_EQ(views.notices[views.notices.size() - 2].title, "群资料修改请求");
        EXPECT_EQ(views.notices.back().title, "离开群请求");
        EXPECT_THAT(TakeSent(), IsEmpty());
        // Open requests are kept in the commands object, which outlives the store's reset at the
        // top of the loop. They are forgotten so that one case cannot silence the notices of the
        // next.
        commands.ForgetRemovalRequests();
        commands.ForgetRecordChangeRequests();
    }
}

TEST_F(GroupCommandsTest, ChangeRequestsAreToldOncePerRoomAndSenderAndAFewInAll)
{
    store.AppendAccepted(Record(kGroup, "研发群"), 0, kLocalKey);
    // Forty hosts announce themselves with the owner's key, and each sends changes again and again.
    std::vector<BuddyRecord> hosts(40);
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        const std::string dotted = "198.18.1." + std::to_string(i + 1);
        AddBuddy(hosts[i], "impostor", dotted.c_str(), kPeerKey, "路人");
        PeerManager sender{kPeerKey, dotted.c_str()};
        for (int change = 1; change <= 3; ++change) {
            const GroupRecord renamed = Record(kGroup, "改名", 46000.0 + change);
            commands.OnGroupInfo(sender.Send(0xc9, FormatMarkedBody(kGroup, ""), &renamed).get());
        }
    }
    // 120 packets arrive, three from each of 40 hosts. Repeats from one host are not told, which
    // leaves 40, and the bound on open requests cuts that to 32, so the last eight hosts get no
    // notice.
    EXPECT_EQ(views.notices.size(), 32u);
    EXPECT_STREQ(store.Find(kGroup)->name, "研发群");
    for (BuddyRecord& host : hosts) engine.Hosts().Remove(&host);
    // The local records are gone before TearDown runs, so their pointers are dropped here. They
    // were added last: of 41 entries the first, the peer's from SetUp, remains.
    buddies.resize(buddies.size() - hosts.size());
}

TEST_F(GroupCommandsTest, ACopyShownBeforeItsHostIsListedCountsOnceTheHostIsListedThereAlone)
{
    HoldGroup(1);
    constexpr char kMemberKey[] = "AABBCCDDEE08";
    store.AddMembership(kGroup, kMemberKey);  // a member since an earlier run
    PeerManager member{kMemberKey, "198.18.0.8"};
    const GroupRecord copy = Record(kGroup, "研发群");
    // Its answer to the announcement comes before its entry.
    commands.OnGroupInfo(member.Send(0xc9, FormatMarkedBody(kGroup, ""), &copy).get());
    commands.OnGroupMessage(member.Send(0x400023, FormatMarkedBody(kGroup, "early")).get());
    EXPECT_THAT(TakeLog(), IsEmpty());

    const struct {
        const char* what;
        bool keyListedTwice;
        bool heard;
    } cases[] = {{"another host lists the key too", true, false}, {"listed there alone", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        commands.OnGroupInfo(member.Send(0xc9, FormatMarkedBody(kGroup, ""), &copy).get());
        if (c.keyListedTwice) AddBuddy(strangerBuddy, "stranger", "198.18.0.9", kMemberKey, "路人");
        AddBuddy(memberBuddy, "member", "198.18.0.8", kMemberKey, "成员");
        // Coming online is the moment the copy shown earlier is looked at again. It counts if the
        // key is listed at that address and nowhere else.
        commands.ShowMemberOnline(&memberBuddy);
        TakeLog();
        commands.OnGroupMessage(member.Send(0x400023, FormatMarkedBody(kGroup, "hi")).get());
        EXPECT_EQ(!TakeLog().empty(), c.heard);
        for (BuddyRecord* buddy : {&memberBuddy, &strangerBuddy}) {
            engine.Hosts().Remove(buddy);
            // Both records were taken out of the host list just above, so they also leave the
            // fixture's list, and the next case adds them afresh.
            std::erase(buddies, buddy);
        }
    }
}
