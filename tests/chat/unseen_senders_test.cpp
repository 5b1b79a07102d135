// Messages from senders whose window the user has not opened: a small record each, matched by the
// sender's names, bounded per run, replayed into the real window when it opens, and nothing dropped
// without telling the user; nor are the room invitations and share offers that their stores drop.
#include "app/messenger_app.h"
#include "chat/chat_dlg.h"
#include "chat/unseen_chats.h"
#include "groups/group_commands.h"
#include "groups/group_test_peer.h"
#include "groups/group_wire.h"
#include "net/engine/host_list_bounds.h"
#include "net/message_commands.h"
#include "panel_engine_fixture.h"
#include "platform/clock.h"
#include "net/share_rules.h"
#include "support/pump_events.h"
#include "support/test_folder.h"
#include "transfer/file_share_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr DWORD kSendMsg = 0x20;

class NoticeRecordingView : public RecordingPanelView {
public:
    using RecordingPanelView::RecordingPanelView;
    void AddNotice(const NoticeRequest& notice) override
    {
        if (notice.lifetime > 0) added.push_back({notice.title, notice.text, notice.link});
    }
    // The notices recorded are shown until the test says the user has seen them.
    BOOL ShowsNotice(const std::string& title) const override
    {
        return !seen && std::any_of(added.begin(), added.end(),
                                    [&title](const Added& notice) { return notice.title == title; });
    }
    bool seen = false;
    struct Added {
        std::string title, text, link;
    };
    std::vector<Added> added;
};

class NoticeRecordingPanel : public RecordingPanelOf<NoticeRecordingView> {
public:
    using RecordingPanelOf::RecordingPanelOf;
    std::vector<NoticeRecordingView::Added>& added = panel.added;
};

class UnseenSendersTest : public PanelEngineFixture<NoticeRecordingPanel> {
protected:
    void SetUp() override
    {
        PanelEngineFixture::SetUp();
        engine->passMessagesOn = true;
        settings.NOPOPUPCHECK_STR = 1;  // messages wait unread
        settings.InfoDelayTime[7] = 10;
    }
    void TearDown() override
    {
        app.ChatRegistry().DeleteAll();
        PanelEngineFixture::TearDown();
    }
    MsgPacket From(const std::string& user, const char* text, DWORD options = 0, const char* dotted = "198.18.0.9")
    {
        return PacketFrom(user.c_str(), "h", dotted, kSendMsg | options, text, nullptr, "", 0);
    }
    // The chat windows made so far.
    int Windows() const
    {
        int count = 0;
        for (ListNode* node = app.ChatWindows()->GetTail(); node != nullptr;
             node = app.ChatWindows()->GetPrev(node))
            ++count;
        return count;
    }
    CChatDlg* Open(const MsgPacket& sender)
    {
        BuddyRecord* buddy = engine->Hosts().Find(kNameIndex, &sender);
        return buddy != nullptr ? engine->panel.OpenChatWith(buddy) : nullptr;
    }

    // The texts of the notices with that title, once the burst's report is due.
    std::vector<std::string> DropReports(const std::string& title)
    {
        const auto texts = [&] {
            std::vector<std::string> found;
            for (const auto& notice : engine->added)
                if (notice.title == title) found.push_back(notice.text);
            return found;
        };
        PumpUntil([&] { return !texts().empty(); });
        return texts();
    }
};

}  // namespace

TEST_F(UnseenSendersTest, EachSenderFromOneAddressHasItsOwnChatAndNoWindowIsMadeUntilOpened)
{
    const std::vector<std::string> users = {"ann", "bob", "cat", "dan"};
    for (const std::string& user : users) {
        const MsgPacket packet = From(user, ("from " + user).c_str());
        EXPECT_EQ(engine->OnRecvMessage(&packet), 1);
    }
    EXPECT_EQ(Windows(), 0);
    EXPECT_EQ(app.ChatRegistry().Unseen().Count(), users.size());
    EXPECT_EQ(engine->panel.m_pendingWindows.size(), users.size());

    // The last sender answers at the address now; each earlier one still has its own messages.
    for (const std::string& user : {std::string("dan"), std::string("ann")}) {
        const MsgPacket again = From(user, "again");
        engine->OnRecvMessage(&again);
        CChatDlg* chat = Open(again);
        ASSERT_NE(chat, nullptr);
        EXPECT_STREQ(chat->m_peers.front()->userName, user.c_str());
        EXPECT_STREQ(chat->m_recvPacket.data, "again");
        EXPECT_TRUE(chat->isVisible());
    }
    EXPECT_EQ(Windows(), 2);
    EXPECT_EQ(app.ChatRegistry().Unseen().Count(), 2u);
    EXPECT_EQ(engine->panel.m_pendingWindows.size(), 2u);
}

TEST_F(UnseenSendersTest, OpeningAQueuedSenderReplaysItsMessagesAndOwesTheReadNotices)
{
    for (int i = 0; i < 3; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "m%d", i);
        MsgPacket packet = From("eve", text, i == 1 ? kOptionSealed : 0);
        packet.packetNumber = 500 + i;
        engine->OnRecvMessage(&packet);
    }
    ASSERT_EQ(engine->panel.m_pendingWindows.size(), 1u);
    EXPECT_EQ(engine->panel.m_pendingCounts[0], 3);
    manager->sent.clear();

    QWidget* opened = engine->panel.OpenPendingEntry(engine->panel.m_pendingWindows[0]);
    auto* chat = dynamic_cast<CChatDlg*>(opened);
    ASSERT_NE(chat, nullptr);
    // The window took the record's place in the queue, and holds the last message and the sealed one.
    EXPECT_EQ(engine->panel.m_pendingWindows, std::vector<QObject*>{chat});
    EXPECT_EQ(engine->panel.m_pendingCounts[0], 3);
    EXPECT_STREQ(chat->m_recvPacket.data, "m2");
    EXPECT_EQ(chat->m_sealedPacketNos, std::vector<DWORD>{501});
    EXPECT_EQ(app.ChatRegistry().Unseen().Count(), 0u);
    chat->SendReadNotice();
    ASSERT_EQ(manager->sent.size(), 1u);
    EXPECT_NE(manager->sent[0].bytes.find(":48:501"), std::string::npos);
}

TEST_F(UnseenSendersTest, BoundsKeepARunSmallAndWhatTheyDropIsReported)
{
    const UnseenChatLimits& limits = app.ChatRegistry().Unseen().Limits();
    // One sender writing more than a record keeps: the first half stays, the newest take the places of
    // the later ones, and its window says so.
    const int messages = static_cast<int>(limits.messagesPerSender) + 7;
    for (int i = 0; i < messages; ++i) {
        const MsgPacket packet = From("chatty", ("n" + std::to_string(i)).c_str(), 0, "198.18.0.10");
        engine->OnRecvMessage(&packet);
    }
    const MsgPacket chatty = From("chatty", "", 0, "198.18.0.10");
    const auto* record = dynamic_cast<UnseenChat*>(app.ChatRegistry().OpenEndpoint(
        engine->Hosts().Find(kNameIndex, &chatty), ChatShowMode::kFindOnly, ChatCreateMode::kNone));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Messages().size(), limits.messagesPerSender);
    EXPECT_EQ(record->DroppedMessages(), 7);
    EXPECT_STREQ(record->Messages().front().data.c_str(), "n0");
    const std::size_t half = limits.messagesPerSender / 2;
    EXPECT_EQ(record->Messages()[half - 1].data, "n" + std::to_string(half - 1));
    EXPECT_EQ(record->Messages()[half].data, "n" + std::to_string(half + 7));
    EXPECT_EQ(record->Messages().back().data, "n" + std::to_string(messages - 1));

    // Strangers from many addresses share a small part of the queue: the first half stays with those
    // who came first, and the later half goes round among the newcomers, the one held longest first.
    const int senders = static_cast<int>(limits.senders.strangers) + 50;
    for (int i = 0; i < senders; ++i) {
        const MsgPacket packet =
            From("alt" + std::to_string(i), "hello", 0, ("198.18.4." + std::to_string(i + 1)).c_str());
        EXPECT_EQ(engine->OnRecvMessage(&packet), 1) << i;
    }
    EXPECT_EQ(Windows(), 0);
    EXPECT_EQ(app.ChatRegistry().Unseen().Count(), limits.senders.strangers);
    EXPECT_EQ(engine->panel.m_pendingWindows.size(), limits.senders.strangers);

    // One notice for the burst, with the counts and the first senders: chatty 7 messages, 51
    // strangers their only one, from the 25th on (chatty and 24 hold the first half).
    const std::vector<std::string> reports = DropReports("未读消息过多");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("52 位"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("58 条"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("198.18.0.10"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("198.18.4.25"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("198.18.4.31"), std::string::npos) << reports[0];
    EXPECT_EQ(reports[0].find("198.18.4.32"), std::string::npos) << reports[0];  // the first eight are named
}

// Normal use meets no bound: a colleague's busy minute, 300 messages, waits unread whole.
TEST_F(UnseenSendersTest, AColleaguesThreeHundredMessagesAreAllKept)
{
    const MsgPacket entry = PacketFrom("col", "COLPC", "198.18.0.5", kCommandAnsEntry, "小李", "", "AABBCCDDEE05");
    engine->OnAnsEntry(&entry);
    for (int i = 0; i < 300; ++i) {
        MsgPacket packet = PacketFrom("col", "COLPC", "198.18.0.5", kSendMsg, ("消息 " + std::to_string(i)).c_str(),
                                      nullptr, "AABBCCDDEE05");
        packet.packetNumber = 9000 + i;
        EXPECT_EQ(engine->OnRecvMessage(&packet), 1) << i;
    }
    const auto* colleague = dynamic_cast<UnseenChat*>(app.ChatRegistry().OpenEndpoint(
        engine->Hosts().Find(kNameIndex, &entry), ChatShowMode::kFindOnly, ChatCreateMode::kNone));
    ASSERT_NE(colleague, nullptr);
    EXPECT_EQ(colleague->Messages().size(), 300u);
    EXPECT_EQ(colleague->DroppedMessages(), 0);
    EXPECT_TRUE(app.ChatRegistry().Unseen().TakeDrops().Empty());
}

// What the bounds drop gathers in one notice until the user has seen it: a later burst adds to the
// earlier one, with its senders, and only then starts afresh.
TEST_F(UnseenSendersTest, DroppedMessagesAreToldTogetherUntilTheUserHasSeenTheNotice)
{
    const UnseenChatLimits& limits = app.ChatRegistry().Unseen().Limits();
    const auto flood = [&](const char* subnet, int senders) {
        for (int i = 0; i < senders; ++i) {
            const MsgPacket packet = From(std::string(subnet) + std::to_string(i), "hello", 0,
                                          (std::string(subnet) + std::to_string(i + 1)).c_str());
            engine->OnRecvMessage(&packet);
        }
    };
    flood("198.18.4.", static_cast<int>(limits.senders.strangers) + 3);
    ASSERT_EQ(DropReports("未读消息过多").size(), 1u);
    flood("198.18.5.", 4);
    PumpUntil([&] { return DropReports("未读消息过多").size() == 2; });
    std::vector<std::string> reports = DropReports("未读消息过多");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[1].find("来自 7 位"), std::string::npos) << reports[1];
    EXPECT_NE(reports[1].find("共 7 条"), std::string::npos) << reports[1];
    EXPECT_NE(reports[1].find("198.18.4.26"), std::string::npos) << reports[1];

    engine->panel.seen = true;
    flood("198.18.6.", 2);
    PumpUntil([&] { return DropReports("未读消息过多").size() == 3; });
    reports = DropReports("未读消息过多");
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_NE(reports[2].find("来自 2 位"), std::string::npos) << reports[2];
    EXPECT_EQ(reports[2].find("198.18.4.26"), std::string::npos) << reports[2];
}

// Hosts that announced themselves, one message each, cannot push out a listed colleague's unread
// message that came before them, nor shut out one that comes after: the later half of the listed
// part goes round among them, and every message kept has its receipt.
TEST_F(UnseenSendersTest, AnnouncedSendersCannotCrowdOutAColleagueAndEachMessageKeptIsReceipted)
{
    const MsgPacket entry =
        PacketFrom("col", "COLPC", "198.18.0.5", kCommandAnsEntry, "小李", "", "AABBCCDDEE05");
    engine->OnAnsEntry(&entry);
    const MsgPacket said = PacketFrom("col", "COLPC", "198.18.0.5", kSendMsg | kOptionSendCheck, "see you",
                                      nullptr, "AABBCCDDEE05");
    engine->OnSendMsg(&said);
    TakeSent();

    constexpr int kSenders = 240;
    int receipts = 0;
    for (int i = 0; i < kSenders; ++i) {
        const std::string dotted =
            "198.18." + std::to_string(20 + i / 200) + "." + std::to_string(i % 200 + 1);
        const std::string user = "a" + std::to_string(i);
        const MsgPacket hello =
            PacketFrom(user.c_str(), "PC", dotted.c_str(), kCommandAnsEntry, user.c_str());
        engine->OnAnsEntry(&hello);
        MsgPacket message = PacketFrom(user.c_str(), "PC", dotted.c_str(), kSendMsg | kOptionSendCheck, "hi");
        message.packetNumber = 7000 + i;
        engine->OnSendMsg(&message);
        for (const auto& [datagram, sent] : TakeSent())
            receipts += (sent.command & 0xFF) == kCommandRecvMsg && datagram.address == message.address;
    }
    const auto* colleague = dynamic_cast<UnseenChat*>(app.ChatRegistry().OpenEndpoint(
        engine->Hosts().Find(kNameIndex, &entry), ChatShowMode::kFindOnly, ChatCreateMode::kNone));
    ASSERT_NE(colleague, nullptr);
    ASSERT_EQ(colleague->Messages().size(), 1u);
    EXPECT_STREQ(colleague->Messages()[0].data.c_str(), "see you");

    // Listed hosts hold the queue but for the part kept for marked hosts; what made way is told.
    const SourceBounds& records = app.ChatRegistry().Unseen().Limits().senders;
    const std::size_t listed = records.inAll - records.forMarked;
    EXPECT_EQ(app.ChatRegistry().Unseen().Count(), listed);
    EXPECT_EQ(receipts, kSenders);
    const std::vector<std::string> reports = DropReports("未读消息过多");
    ASSERT_EQ(reports.size(), 1u);
    const int madeWay = kSenders - static_cast<int>(listed - 1);
    EXPECT_NE(reports[0].find("共 " + std::to_string(madeWay) + " 条"), std::string::npos) << reports[0];
    EXPECT_EQ(reports[0].find("198.18.0.5 "), std::string::npos) << reports[0];

    // A colleague that writes after the crowd finds room, and its receipt.
    const MsgPacket later = PacketFrom("col2", "COLPC2", "198.18.0.6", kCommandAnsEntry, "小王", "", "AABBCCDDEE06");
    engine->OnAnsEntry(&later);
    MsgPacket latest = PacketFrom("col2", "COLPC2", "198.18.0.6", kSendMsg | kOptionSendCheck, "me too", nullptr,
                                  "AABBCCDDEE06");
    latest.packetNumber = 8000;
    engine->OnSendMsg(&latest);
    int colleagueReceipts = 0;
    for (const auto& [datagram, sent] : TakeSent())
        colleagueReceipts += (sent.command & 0xFF) == kCommandRecvMsg && datagram.address == latest.address;
    EXPECT_EQ(colleagueReceipts, 1);
}

// A message the queue refuses is refused before anything is done with it: no receipt and no log line,
// so that when its sender tries again once there is room it is logged once.
TEST_F(UnseenSendersTest, AMessageRefusedForItsBytesIsNotLoggedSoItsRetryIsLoggedOnce)
{
    app.ChatLog().SetSave(TRUE);
    app.ChatLog().EnableWriting(FALSE);  // entries wait in the pending list, where the test counts them
    constexpr const char* kAddress = "198.18.0.7";
    constexpr const char* kBuddyMac = "AABBCCDDEE07";
    settings.memoNickNames[kBuddyMac] = "老王";
    settings.memoAddresses[kBuddyMac] = kAddress;
    // The buddy's unread messages fill what its address may hold.
    const std::string big(15000, 'b');
    const std::size_t perAddress = app.ChatRegistry().Unseen().Limits().bytes.perAddress;
    // More than fit: the newest take the places of the later ones, and less than one message's room is left.
    for (std::size_t i = 0; i < perAddress / big.size() + 2; ++i) {
        const MsgPacket packet = PacketFrom("wang", "h", kAddress, kSendMsg, big.c_str(), nullptr, kBuddyMac);
        ASSERT_EQ(engine->OnRecvMessage(&packet), 1);
    }
    // A stranger on another port of that address cannot take the buddy's room.
    const auto logged = [&](const std::string& text) {
        return std::count_if(app.ChatLog().Pending().begin(), app.ChatLog().Pending().end(),
                             [&](const ChatLogEntry& entry) { return entry.text.find(text) != std::string::npos; });
    };
    const std::string other = "from the stranger " + std::string(big.size() - 18, 's');
    MsgPacket stranger = PacketFrom("s", "h", kAddress, kSendMsg | kOptionSendCheck, other.c_str(), nullptr, "");
    stranger.port = htons(3000);
    TakeSent();
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(engine->OnRecvMessage(&stranger), -1);
        EXPECT_EQ(logged("from the stranger"), 0);
    }
    for (const auto& [datagram, sent] : TakeSent()) EXPECT_NE(sent.command & 0xFF, kCommandRecvMsg);

    // The user reads the buddy's messages; the stranger's next try is taken, and logged once.
    const MsgPacket buddy = PacketFrom("wang", "h", kAddress, kSendMsg, "", nullptr, kBuddyMac);
    ASSERT_NE(Open(buddy), nullptr);
    EXPECT_EQ(engine->OnRecvMessage(&stranger), 1);
    EXPECT_EQ(logged("from the stranger"), 1);
}

// A listed buddy's unread message and file offer outlast a flood from one stranger on many ports and
// from many strangers; what the flood lost is counted and its senders named.
TEST_F(UnseenSendersTest, AFloodOfStrangersCannotCrowdOutABuddysUnreadMessageOrOffer)
{
    settings.FilePopup = 0;
    const MsgPacket entry =
        PacketFrom("pal", "PALPC", "198.18.0.5", kCommandAnsEntry, "老王", "", "AABBCCDDEE05");
    engine->OnAnsEntry(&entry);
    const MsgPacket said =
        PacketFrom("pal", "PALPC", "198.18.0.5", kSendMsg, "see you", nullptr, "AABBCCDDEE05");
    engine->OnSendMsg(&said);
    const MsgPacket offer =
        PacketFrom("pal", "PALPC", "198.18.0.5", kSendMsg | IPMSG_FILEATTACHOPT | kOptionSendCheck, "files",
                   nullptr, "AABBCCDDEE05");
    engine->OnSendMsg(&offer);

    const UnseenChatLimits& limits = app.ChatRegistry().Unseen().Limits();
    constexpr int kPorts = 300, kAddresses = 250;
    for (int i = 0; i < kPorts; ++i) {
        MsgPacket packet = From("p" + std::to_string(i), "flood", 0, "198.18.0.66");
        packet.port = htons(static_cast<u_short>(3000 + i));
        engine->OnSendMsg(&packet);
    }
    for (int i = 0; i < kAddresses; ++i) {
        const MsgPacket packet =
            From("s" + std::to_string(i), "flood", 0, ("198.18.5." + std::to_string(i + 1)).c_str());
        engine->OnSendMsg(&packet);
    }
    EXPECT_EQ(app.ChatRegistry().Unseen().Count(), limits.senders.strangers + 1);

    const auto* pal = dynamic_cast<UnseenChat*>(app.ChatRegistry().OpenEndpoint(
        engine->Hosts().Find(kNameIndex, &entry), ChatShowMode::kFindOnly, ChatCreateMode::kNone));
    ASSERT_NE(pal, nullptr);
    ASSERT_EQ(pal->Messages().size(), 2u);
    EXPECT_EQ(pal->DroppedMessages(), 0);
    EXPECT_STREQ(pal->Messages()[0].data.c_str(), "see you");
    EXPECT_NE(pal->Messages()[1].command & IPMSG_FILEATTACHOPT, 0u);

    const std::vector<std::string> reports = DropReports("未读消息过多");
    ASSERT_EQ(reports.size(), 1u);
    // Every stranger sent one message. The many ports of one address keep its newest records until
    // the other addresses come; those take its places down to one, and the rest are refused.
    const int kept = static_cast<int>(limits.senders.strangers);
    const int lost = kPorts + kAddresses - kept;
    const int refusedAddresses = kAddresses - (kept - 1);
    EXPECT_NE(reports[0].find("来自 " + std::to_string(refusedAddresses + 1) + " 位"), std::string::npos)
        << reports[0];
    EXPECT_NE(reports[0].find("共 " + std::to_string(lost) + " 条"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("198.18.0.66"), std::string::npos) << reports[0];
    EXPECT_EQ(reports[0].find("198.18.0.5 "), std::string::npos) << reports[0];
}

// Hosts announcing a filed buddy's MAC text from addresses of their own (several ports each) are not the
// buddy: however many, they never evict its unread message.
TEST_F(UnseenSendersTest, CopiersOfABuddysMacTextCannotCrowdOutItsUnreadMessage)
{
    settings.memoNickNames["AABBCCDDEE05"] = "老王";
    settings.memoAddresses["AABBCCDDEE05"] = "198.18.0.5";
    const MsgPacket entry =
        PacketFrom("pal", "PALPC", "198.18.0.5", kCommandAnsEntry, "pal", "", "AABBCCDDEE05");
    engine->OnAnsEntry(&entry);
    const MsgPacket said =
        PacketFrom("pal", "PALPC", "198.18.0.5", kSendMsg, "see you", nullptr, "AABBCCDDEE05");
    engine->OnSendMsg(&said);
    ASSERT_EQ(engine->ClassOfSource(said), SourceClass::kMarked);

    constexpr int kAddresses = 30, kPorts = 8;
    for (int a = 0; a < kAddresses; ++a)
        for (int p = 0; p < kPorts; ++p) {
            const std::string address = "198.18.6." + std::to_string(a + 1);
            const std::string user = "c" + std::to_string(a) + "_" + std::to_string(p);
            MsgPacket copier =
                PacketFrom(user.c_str(), "h", address.c_str(), kCommandAnsEntry, "pal", "", "AABBCCDDEE05");
            copier.port = htons(static_cast<u_short>(3000 + p));
            engine->OnAnsEntry(&copier);
            MsgPacket message =
                PacketFrom(user.c_str(), "h", address.c_str(), kSendMsg, "copied", nullptr, "AABBCCDDEE05");
            message.port = copier.port;
            EXPECT_NE(engine->ClassOfSource(message), SourceClass::kMarked);
            engine->OnSendMsg(&message);
        }
    const auto* pal = dynamic_cast<UnseenChat*>(app.ChatRegistry().OpenEndpoint(
        engine->Hosts().Find(kNameIndex, &entry), ChatShowMode::kFindOnly, ChatCreateMode::kNone));
    ASSERT_NE(pal, nullptr);
    ASSERT_EQ(pal->Messages().size(), 1u);
    EXPECT_STREQ(pal->Messages()[0].data.c_str(), "see you");
}

TEST_F(UnseenSendersTest, AnUnseenSenderStillGetsItsTipAtOnce)
{
    settings.MsgShowTipWnd = 1;
    const MsgPacket packet = From("fay", "看这里");
    engine->OnRecvMessage(&packet);
    ASSERT_FALSE(engine->added.empty());
    EXPECT_EQ(engine->added.back().title, "fay");
    EXPECT_EQ(engine->added.back().text, "发送人:fay(h)\r\n发送内容:看这里\r\n");
    EXPECT_EQ(Windows(), 0);
    // A picture and a face read as words in the tip, not as their codes.
    const MsgPacket pictured = From("fay", "看/~#>c707fbc5<B~/:)");
    engine->OnRecvMessage(&pictured);
    EXPECT_EQ(engine->added.back().text, "发送人:fay(h)\r\n发送内容:看[图片][表情]\r\n");
}

// A message sent again for a missing receipt is answered each time but shown once, while its sender's
// window is closed and while it is open; so is one from a sender the full host list refused, which
// comes under a record of its own each time.
TEST_F(UnseenSendersTest, AMessageSentAgainForAMissingReceiptIsAnsweredEachTimeButShownOnce)
{
    const auto receipts = [&] {
        int count = 0;
        for (const auto& [datagram, sent] : TakeSent()) count += (sent.command & 0xFF) == kCommandRecvMsg;
        return count;
    };
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "a listed sender" : "a sender the host list refused");
        const char* dotted = listed ? "198.18.0.9" : "198.18.4.1";
        const std::string user = listed ? "gus" : "ivy";
        if (!listed) {
            engine->HostRoom().SetBounds(HostListBounds{1, engine->Hosts().GetCount()});
            receipts();
        }
        const MsgPacket first = From(user, "first", kOptionSendCheck, dotted);
        engine->OnSendMsg(&first);
        engine->OnSendMsg(&first);  // while the window is closed
        EXPECT_EQ(receipts(), 2);
        ASSERT_EQ(engine->Hosts().Find(kNameIndex, &first) != nullptr, listed);
        const auto record = std::find_if(app.ChatRegistry().Unseen().Records().begin(),
                                         app.ChatRegistry().Unseen().Records().end(), [&](const auto& entry) {
                                             return user == entry.second->Peer()->userName;
                                         });
        ASSERT_NE(record, app.ChatRegistry().Unseen().Records().end());
        EXPECT_EQ(record->second->Messages().size(), 1u);

        CChatDlg* chat = app.OpenChatWindow(record->second->Peer(), ChatShowMode::kShow);
        ASSERT_NE(chat, nullptr);
        engine->OnSendMsg(&first);  // while it is open
        const MsgPacket second = From(user, "second", kOptionSendCheck, dotted);
        engine->OnSendMsg(&second);
        engine->OnSendMsg(&second);
        EXPECT_EQ(receipts(), 3);
        const QString shown = chat->m_viewMsg.toPlainText();
        EXPECT_EQ(shown.count("first"), 1) << shown.toStdString();
        EXPECT_EQ(shown.count("second"), 1) << shown.toStdString();

        // Another sender's message with the same number is not a repetition.
        MsgPacket other = From("hal" + user, "other", kOptionSendCheck, "198.18.0.11");
        other.packetNumber = second.packetNumber;
        engine->OnSendMsg(&other);
        EXPECT_EQ(receipts(), 1);
        EXPECT_EQ(app.ChatRegistry().Unseen().Records().size(), 1u);
        app.ChatRegistry().DeleteAll();
    }
}

// Messages that pop their window up: a flood of new senders makes a few windows, one per address and
// port and a couple of strangers', and the rest wait in the unread queue within the bounds of unseen
// senders (a few per address, a few dozen strangers).
TEST_F(UnseenSendersTest, WindowsPoppedUpByMessagesStayFewAndTheRestWaitUnread)
{
    settings.FilePopup = 1;
    const auto shown = [&] {
        std::size_t count = 0;
        for (ListNode* node = app.ChatWindows()->GetTail(); node != nullptr;
             node = app.ChatWindows()->GetPrev(node))
            count += static_cast<CChatDlg*>(node)->isVisible();
        return count;
    };
    const SourceBounds& records = app.ChatRegistry().Unseen().Limits().senders;
    struct Case {
        const char* what;
        int addresses, namesEach;
        std::size_t windows, waiting;
    };
    const Case cases[] = {
        {"many names from one socket", 1, 40, 1, records.perAddress},
        {"three names from each of many hosts", 20, 3, PoppedChats::kBounds.strangers, records.strangers},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.ChatRegistry().DeleteAll();
        engine->panel.m_pendingWindows.clear();
        engine->panel.m_pendingCounts.clear();
        for (int name = 0; name < c.namesEach; ++name)
            for (int host = 0; host < c.addresses; ++host) {
                const std::string user = "f" + std::to_string(round) + "_" + std::to_string(host) + "_" + std::to_string(name);
                const std::string address = "198.18.1." + std::to_string(host + 1);
                const MsgPacket offer = From(user, "files", IPMSG_FILEATTACHOPT, address.c_str());
                EXPECT_EQ(engine->OnRecvMessage(&offer), 1);
            }
        EXPECT_EQ(shown(), c.windows);
        EXPECT_EQ(engine->panel.m_pendingWindows.size(), c.waiting);
        ++round;
    }

    // A popped window the user closes makes room: the next sender pops up again.
    for (ListNode* node = app.ChatWindows()->GetTail(); node != nullptr;
         node = app.ChatWindows()->GetPrev(node))
        if (auto* chat = static_cast<CChatDlg*>(node); chat->isVisible()) {
            chat->hide();
            break;
        }
    ASSERT_EQ(shown(), PoppedChats::kBounds.strangers - 1);
    const std::size_t waiting = engine->panel.m_pendingWindows.size();
    const MsgPacket late = From("late", "files", IPMSG_FILEATTACHOPT, "198.18.2.1");
    engine->OnRecvMessage(&late);
    EXPECT_EQ(shown(), PoppedChats::kBounds.strangers);
    // Its record, made before its window, took the place of one of a host holding more than its share.
    EXPECT_EQ(engine->panel.m_pendingWindows.size(), waiting - 1);
}

// Hosts at a few addresses on a few ports each, whose names and MAC texts come and go in any order
// (entries, exits, messages, offers, shakes), so that the host list replaces the senders that the
// windows and unread records were made for: after every datagram the chat windows shown without the
// user asking stay within their bound, in all and per address.
TEST_F(UnseenSendersTest, PoppedWindowsStayWithinTheirBoundWhateverTheSequence)
{
    settings.NOPOPUPCHECK_STR = 0;  // messages pop up
    settings.FilePopup = 1;
    settings.ShakeMsgTip = 1;
    const char* names[] = {"bob", "amy", "cat"};
    const char* macs[] = {"AABBCCDDEE01", "AABBCCDDEE02", "AABBCCDDEE03"};
    const DWORD commands[] = {kCommandBrEntry, kCommandBrExit, kCommandMessageWithCheck, kCommandMessageWithCheck,
                              kCommandMessageWithCheck | IPMSG_FILEATTACHOPT, kCommandShake};
    const std::string offer = std::string("files") + '\0' + "0:a.txt:a:5f5e1000:1:\a";
    std::mt19937 random(7919);
    const auto pick = [&random](std::size_t count) { return static_cast<std::size_t>(random() % count); };
    std::size_t worst = 0;
    for (long number = 1; number <= 4000; ++number) {
        const DWORD command = commands[pick(std::size(commands))];
        const std::string body = (command & IPMSG_FILEATTACHOPT) != 0 ? offer
                                 : command == kCommandBrEntry             ? "nick"
                                 : command == kCommandMessageWithCheck    ? "hello"
                                                                          : "";
        const std::string datagram = "1_qzh4_0#128#" + std::string(macs[pick(std::size(macs))]) + "#0#0#0#2.5a:" +
                                     std::to_string(number) + ":" + names[pick(std::size(names))] + ":PC:" +
                                     std::to_string(command) + ":" + body + std::string(1, '\0');
        const std::string address = "198.18.0." + std::to_string(10 + pick(4));
        manager->incoming.push_back({inet_addr(address.c_str()), htons(static_cast<std::uint16_t>(2425 + pick(4))),
                                     datagram});
        engine->OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
        std::map<DWORD, std::size_t> shown;
        std::size_t inAll = 0;
        for (ListNode* node = app.ChatWindows()->GetTail(); node != nullptr; node = app.ChatWindows()->GetPrev(node))
            if (auto* chat = static_cast<CChatDlg*>(node); chat->isVisible()) {
                ++inAll;
                ++shown[chat->m_peers.front()->address];
            }
        worst = std::max(worst, inAll);
        ASSERT_LE(inAll, PoppedChats::kMaxShown) << "after datagram " << number;
        for (const auto& [at, count] : shown)
            ASSERT_LE(count, PoppedChats::kBounds.perAddress) << "after datagram " << number;
    }
    EXPECT_GE(worst, PoppedChats::kBounds.strangers) << "the sequence popped windows up";
}

// Share requests, requests for the program, assistance requests, offers for the automatic receive and
// messages from ever new names at a few addresses and ports, for half an hour: the chat windows made
// hidden for them stay within their bound, in all and per address, however long it goes on.
TEST_F(UnseenSendersTest, HiddenWindowsStayWithinTheirBoundHoweverLongTheFloodLasts)
{
    ClockOverride clock{1000, 1772884800};
    settings.NOPOPUPCHECK_STR = 0;  // messages pop up
    settings.FilePopup = 1;
    settings.AutoRecvFile = 1;
    const DWORD commands[] = {kCommandGetSharedFiles, kCommandGetProgram, kCommandAssistRequest,
                              kCommandMessageWithCheck | IPMSG_FILEATTACHOPT, kCommandMessageWithCheck};
    const std::string offer = std::string("files") + '\0' + "0:a.txt:a:5f5e1000:1:\a";
    std::mt19937 random(104729);
    const auto pick = [&random](std::size_t count) { return static_cast<std::size_t>(random() % count); };
    const std::size_t boundInAll = PoppedChats::kMaxShown + HiddenChats::kBounds.inAll;
    const std::size_t boundPerAddress = PoppedChats::kBounds.perAddress + HiddenChats::kBounds.perAddress;
    std::size_t worst = 0;
    for (long number = 1; number <= 30 * 60; ++number) {
        const DWORD command = commands[pick(std::size(commands))];
        const std::string body = command == kCommandGetSharedFiles                      ? "1_10:00"
                                 : command == kCommandGetProgram                        ? "0:0"
                                 : (command & IPMSG_FILEATTACHOPT) != 0                 ? offer
                                 : command == kCommandMessageWithCheck                  ? "hello"
                                                                                        : "";
        const std::string datagram = "1_qzh4_0#128#AABBCCDDEE" + std::to_string(10 + pick(4)) + "#0#0#0#2.5a:" +
                                     std::to_string(number) + ":n" + std::to_string(number) + ":PC:" +
                                     std::to_string(command) + ":" + body + std::string(1, '\0');
        const std::string address = "198.18.0." + std::to_string(10 + pick(4));
        manager->incoming.push_back({inet_addr(address.c_str()), htons(static_cast<std::uint16_t>(2425 + pick(4))),
                                     datagram});
        engine->OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
        AnswerShareWalks();
        clock.AdvanceMs(1000);
        std::map<DWORD, std::size_t> perAddress;
        std::size_t inAll = 0;
        for (ListNode* node = app.ChatWindows()->GetTail(); node != nullptr; node = app.ChatWindows()->GetPrev(node)) {
            ++inAll;
            ++perAddress[static_cast<CChatDlg*>(node)->m_peers.front()->address];
        }
        worst = std::max(worst, inAll);
        ASSERT_LE(inAll, boundInAll) << "after datagram " << number;
        for (const auto& [at, count] : perAddress) ASSERT_LE(count, boundPerAddress) << "after datagram " << number;
    }
    EXPECT_GE(worst, HiddenChats::kBounds.perAddress * 4) << "the flood made hidden windows";
}

// With the automatic receive on, an offer that finds no room to pop up still gets its window, hidden,
// so that its files arrive; a few dozen such windows wait at most (strangers' part of them), the rest
// wait as records.
TEST_F(UnseenSendersTest, OffersForTheAutomaticReceiveGetTheirWindowHiddenWhenNoneMayPopUp)
{
    settings.FilePopup = 1;
    settings.AutoRecvFile = 1;
    int windows = 0, shown = 0;
    const auto count = [&] {
        windows = shown = 0;
        for (ListNode* node = app.ChatWindows()->GetTail(); node != nullptr;
             node = app.ChatWindows()->GetPrev(node)) {
            ++windows;
            shown += static_cast<CChatDlg*>(node)->isVisible();
        }
    };
    // Strangers: a couple of them pop up, the others' windows are made hidden for their receives.
    const std::size_t popped = PoppedChats::kBounds.strangers;
    const int hosts = static_cast<int>(popped + HiddenChats::kBounds.strangers) + 10;
    for (int host = 0; host < hosts; ++host) {
        const std::string address = "198.18." + std::to_string(3 + host / 200) + "." + std::to_string(host % 200 + 1);
        const MsgPacket offer = From("r" + std::to_string(host), "files", IPMSG_FILEATTACHOPT, address.c_str());
        EXPECT_EQ(engine->OnRecvMessage(&offer), 1);
    }
    count();
    EXPECT_EQ(shown, static_cast<int>(popped));
    EXPECT_EQ(windows, static_cast<int>(popped + HiddenChats::kBounds.strangers));
    EXPECT_EQ(engine->panel.m_pendingWindows.size(), static_cast<std::size_t>(hosts) - popped);
}

TEST_F(UnseenSendersTest, OffersFromNamesNewAtAnAddressAreTakenAFewAPeriod)
{
    ClockOverride clock{1000, 1772884800};
    settings.FilePopup = 0;  // each sender taken waits unread
    const auto receipts = [&] {
        int count = 0;
        for (const auto& [datagram, sent] : TakeSent()) count += (sent.command & 0xFF) == kCommandRecvMsg;
        return count;
    };
    for (int i = 0; i < 10; ++i) {
        const MsgPacket offer = From("n" + std::to_string(i), "files", IPMSG_FILEATTACHOPT | kOptionSendCheck);
        engine->OnSendMsg(&offer);
    }
    EXPECT_EQ(receipts(), CMsgEngine::kNewSenderOffersPerPeriod);
    EXPECT_EQ(app.ChatRegistry().Unseen().Count(),
              static_cast<std::size_t>(CMsgEngine::kNewSenderOffersPerPeriod));

    // The sender last taken, whom the host list knows at the address now, offers on; a plain message
    // from a new name is taken.
    const std::string last = "n" + std::to_string(CMsgEngine::kNewSenderOffersPerPeriod - 1);
    const MsgPacket known = From(last, "more files", IPMSG_FILEATTACHOPT | kOptionSendCheck);
    engine->OnSendMsg(&known);
    const MsgPacket plain = From("m", "hello", kOptionSendCheck);
    engine->OnSendMsg(&plain);
    EXPECT_EQ(receipts(), 2);
    // Another address has its own share, and the next period a new one.
    const MsgPacket elsewhere = From("o", "files", IPMSG_FILEATTACHOPT | kOptionSendCheck, "198.18.0.20");
    engine->OnSendMsg(&elsewhere);
    EXPECT_EQ(receipts(), 1);
    clock.AdvanceMs(CMsgEngine::kNewSenderOfferPeriodMs);
    const MsgPacket next = From("p", "files", IPMSG_FILEATTACHOPT | kOptionSendCheck);
    engine->OnSendMsg(&next);
    EXPECT_EQ(receipts(), 1);
}

// The chat log takes every message of a sender the user marked (a memo name at its address, a host it
// wrote to), a colleague's 300 in a minute, and of the rest a bounded number a minute: strangers a small
// pool of their own, so that they never cost a listed colleague its log; listed hosts a large one, of
// which heavy senders leave newcomers their part; hosts announcing a filed buddy's MAC text from another
// address one share together. What the log misses is still shown, and told once with the right senders.
TEST_F(UnseenSendersTest, TheChatLogTakesEachKindOfSenderWithinItsOwnAllowance)
{
    ClockOverride clock{1000, 1772884800};
    app.ChatLog().SetSave(TRUE);
    app.ChatLog().EnableWriting(FALSE);  // entries wait in the pending list, where the test counts them
    using Budget = ReceivedLogBudget;
    constexpr int kStrangerShare = Budget::kStrangers.perSender;
    constexpr char kBuddyMac[] = "00BB00BB00BB";
    settings.memoNickNames[kBuddyMac] = "老王";
    settings.memoAddresses[kBuddyMac] = "198.18.200.1";
    enum class Sender { kStranger, kFiled, kWrittenTo, kAnnounced, kManyPorts, kCopier };
    constexpr int kAtMostPool = -1;  // the group logs no more than its pool holds
    struct Group {
        Sender kind;
        int senders, each;
        int logged;
    };
    struct Case {
        const char* what;
        std::vector<Group> groups;
    } const cases[] = {
        {"one stranger beyond its share", {{Sender::kStranger, 1, kStrangerShare + 5, kStrangerShare}}},
        {"a sender with a memo name at its address", {{Sender::kFiled, 1, 400, 400}}},
        {"a sender the user wrote to", {{Sender::kWrittenTo, 1, 400, 400}}},
        {"a buddy beyond what anyone types, as when a forger writes from its address",
         {{Sender::kFiled, 1, Budget::kMarked.perSender + 5, Budget::kMarked.perSender}}},
        {"a colleague's 300 messages in a minute", {{Sender::kAnnounced, 1, 300, 300}}},
        {"one address on many ports", {{Sender::kManyPorts, 1, kStrangerShare + 5, kStrangerShare}}},
        {"50 addresses announcing a filed buddy's MAC text share one allowance",
         {{Sender::kCopier, 50, 20, Budget::kListed.perSender}}},
        {"11 strangers spend their pool, then a colleague writes",
         {{Sender::kStranger, 11, kStrangerShare, kAtMostPool}, {Sender::kAnnounced, 1, 10, 10}}},
        {"5 colleagues write all they may, then another writes",
         {{Sender::kAnnounced, 5, 700, kAtMostPool}, {Sender::kAnnounced, 1, 100, 100}}},
    };
    std::vector<std::uint64_t> writtenTo;
    engine->SetMarkedByUser([&](const HostId& host) {
        return std::find(writtenTo.begin(), writtenTo.end(), HostKey(host)) != writtenTo.end();
    });
    UnloggedMessages missed;
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Group& group : c.groups) {
            app.ChatLog().Pending().clear();
            for (int i = 0; i < group.each; ++i)
                for (int s = 0; s < group.senders; ++s) {
                    const std::string user = "u" + std::to_string(round) + "_" + std::to_string(s);
                    char mac[16];
                    std::snprintf(mac, sizeof mac, "AABBCC%02X%04X", round, s);
                    if (group.kind == Sender::kCopier) std::strcpy(mac, kBuddyMac);
                    const std::string address =
                        "198.18." + std::to_string(10 + round) + "." + std::to_string(s + 1);
                    if (group.kind == Sender::kFiled) {
                        settings.memoNickNames[mac] = "同事" + std::to_string(s);
                        settings.memoAddresses[mac] = address;
                    }
                    const bool announces = group.kind == Sender::kAnnounced || group.kind == Sender::kCopier;
                    if (announces && i == 0) {
                        const MsgPacket entry = PacketFrom(user.c_str(), "h", address.c_str(),
                                                           kCommandAnsEntry, user.c_str(), "", mac);
                        engine->OnAnsEntry(&entry);
                    }
                    MsgPacket packet = PacketFrom(user.c_str(), "h", address.c_str(), kSendMsg,
                                                  ("m" + std::to_string(i)).c_str(), nullptr, mac);
                    if (group.kind == Sender::kManyPorts) packet.port = htons(static_cast<u_short>(3000 + i));
                    if (group.kind == Sender::kWrittenTo) writtenTo.push_back(HostKey(packet));
                    EXPECT_EQ(engine->OnRecvMessage(&packet), 1);
                }
            const int logged =
                static_cast<int>(app.ChatLog().Pending().size() / 2);  // a heading and a text each
            const bool stranger = group.kind == Sender::kStranger || group.kind == Sender::kManyPorts;
            if (group.logged == kAtMostPool)
                EXPECT_LE(logged, stranger ? Budget::kStrangers.inAll : Budget::kListed.inAll);
            else
                EXPECT_EQ(logged, group.logged);
            const int notLogged = group.senders * group.each - logged;
            const bool marked = group.kind == Sender::kFiled || group.kind == Sender::kWrittenTo;
            (group.kind == Sender::kCopier ? missed.claimants
             : stranger                    ? missed.strangers
             : marked                      ? missed.marked
                                           : missed.listed) += notLogged;
            ++round;
        }
        clock.AdvanceMs(Budget::kPeriodMs);
    }
    const std::vector<std::string> reports = DropReports("聊天记录过多");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], UnloggedNoticeText(missed));
    for (const auto& [kind, count] : {std::pair{"不在好友列表中的发送人 ", missed.strangers},
                                      std::pair{"。好友列表中的发送人 ", missed.listed},
                                      std::pair{"在别的地址自称已备注好友的发送人 ", missed.claimants},
                                      std::pair{"已备注的好友或冒用其地址的发送人 ", missed.marked}})
        EXPECT_NE(reports[0].find(kind + std::to_string(count) + " 条"), std::string::npos) << reports[0];
}

// Room invitations that their store refuses or pushes out are told the same way, in a notice of their
// own that names the senders.
TEST_F(UnseenSendersTest, DroppedRoomInvitationsAreToldWithTheirSenders)
{
    CGroupCommands* rooms = app.GroupCommands();
    ASSERT_NE(rooms, nullptr);
    const int inviters = static_cast<int>(PendingInvitations::kBounds.strangers) + 2;
    for (int i = 0; i < inviters; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "AABBCCDD%04X", static_cast<unsigned>(i) & 0xFFFF);
        PeerManager inviter{key, ("198.18.7." + std::to_string(i + 1)).c_str()};
        GroupRecord room;
        room.id = 0x300 + i;
        std::strcpy(room.name, "广告群");
        room.created = room.modified = 45999.5;
        rooms->OnGroupInvite(inviter.Send(0x2000c5, FormatShortBody(room.id), &room).get());
    }
    EXPECT_EQ(rooms->WaitingInvitations().size(), PendingInvitations::kBounds.strangers);
    const std::vector<std::string> reports = DropReports("群邀请过多");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("来自 2 位发送人的共 2 个邀请"), std::string::npos) << reports[0];
    // The first half of the strangers' part stays with those who came first.
    EXPECT_NE(reports[0].find("198.18.7.9、198.18.7.10"), std::string::npos) << reports[0];
}

// So are offers of requested shares that their ledger withdrew, naming the asker.
TEST_F(UnseenSendersTest, WithdrawnShareOffersAreToldWithTheirAsker)
{
    CFileShareManager* shares = engine->Shares();
    ASSERT_NE(shares, nullptr);
    const std::string folder = FreshTestFolder();
    std::ofstream(folder + "/a.txt") << "hello";
    const std::optional<RequestedItem> file = WalkRequestedItem({folder, {"a.txt"}}, GetTickCount());
    ASSERT_TRUE(file.has_value());
    bool refused = false;
    const DWORD offers = static_cast<DWORD>(CFileShareManager::kRequestedOfferBounds.perAddress) + 1;
    for (DWORD packetNo = 1; packetNo <= offers; ++packetNo)
        shares->AddRequestedShare(packetNo, {{*file}, inet_addr("198.18.0.2"), SourceClass::kListed},
                                  &refused);
    const std::vector<std::string> reports = DropReports("共享下载请求过多");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("来自 1 位发送人的共 1 个下载请求未能答复: 198.18.0.2"), std::string::npos)
        << reports[0];
}
