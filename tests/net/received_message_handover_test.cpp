// A received chat message crosses the engine's port once: past the plug-ins' judgement (the plug-in
// host's own crossing) it is one hand-over that carries what the engine decided for the window. A
// message repeated because its receipt went missing is answered, but goes no further.
#include "net/buddy_notice.h"
#include "net/message_commands.h"
#include "net/packet_texts.h"

#include "support/engine_fixture.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kPeer = "198.18.0.2";
constexpr const char* kOtherPeer = "198.18.0.3";
// The two peers differ in both address and MAC text, so their messages count as coming from
// different senders.
constexpr char kPeerMac[] = "AABBCCDDEEFF";
constexpr char kOtherPeerMac[] = "AABBCCDDEE03";

// Records, in order, every call of the port that a received message has made or could make.
class HandOverEngine : public RecordingEngine {
public:
    HandOverEngine() { passMessagesOn = true; }

    ChatEndpoint* OpenChatWindow(BuddyRecord*, ChatShowMode, ChatCreateMode) override
    {
        // The tests compare the whole call list, so a window opened from here would fail them even
        // though null is returned.
        portCalls.push_back("open chat window");
        return nullptr;
    }
    BOOL AnyChatWindow(const std::function<BOOL(ChatEndpoint&)>&) override
    {
        portCalls.push_back("any chat window");
        return FALSE;
    }
    ChatDelivery DeliverChatMessage(const ReceivedChatMessage& message) override
    {
        portCalls.push_back("deliver");
        // The values are listed in the member order of Delivered. Its last five members are all
        // BOOL, so a swapped pair would still compile and only the expectations would show it. The
        // text is copied, so it can be checked after the call has ended.
        delivered.push_back({message.sender, message.packet->packetNumber, PacketBodyText(*message.packet),
                             message.engine.manager, message.blockSpam, message.quiet, message.playSound,
                             message.popUp, message.tipWhenHidden});
        return ChatDelivery::kAnnounced;
    }
    long FirePluginBeforeRecvMsg(const PluginReceivedText& message, long* result) override
    {
        portCalls.push_back("plug-ins");
        // Only the order is noted here; the verdict comes from the base class, so a test can still
        // have the message dropped.
        return RecordingEngine::FirePluginBeforeRecvMsg(message, result);
    }
    void ShowBuddyNotice(const NoticeRequest& notice) override
    {
        portCalls.push_back("notice");
        RecordingEngine::ShowBuddyNotice(notice);
    }
    void WriteChatLog(HostId, const std::string&, const std::string&, const std::string&, ChatFont,
                      const std::string&) override
    {
        portCalls.push_back("chat log");
    }
    void WriteChatLogPair(HostId, const std::string&, const std::string&, const std::string&, ChatFont,
                          const std::string&, ChatFont, const std::string&) override
    {
        // Carries the same label as the single log call, so either kind of log write would show up
        // in the call list.
        portCalls.push_back("chat log");
    }

    struct Delivered {
        BuddyRecord* sender;
        LONG number;
        std::string text;
        CMsgManager* manager;
        BOOL blockSpam, quiet, playSound, popUp, tipWhenHidden;
    };
    std::vector<std::string> portCalls;
    std::vector<Delivered> delivered;
};

class ReceivedMessageHandOverTest : public EngineFixture<HandOverEngine> {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the settings and the engine are used right
        // after it.
        EngineFixture::SetUp();
        settings.NOBEEP_STR = 0;
        settings.MsgShowTipWnd = 1;
        // The peer announces itself so that the engine has a record for it; the lookup below
        // depends on that.
        Deliver(Datagram(kCommandAnsEntry, 4, kPeerMac, "小李"), kPeer);
        sender = engine->Hosts().FindFirstAt(inet_addr(kPeer));
        ASSERT_NE(sender, nullptr);
        // The announcement may itself have left calls and datagrams behind. Both logs are emptied
        // so that the tests see only what their own messages cause.
        engine->portCalls.clear();
        manager->sent.clear();
    }
    // A message that asks for a receipt, as its datagram arrives from the peer (or the other peer).
    void Message(long number, DWORD options = 0, bool fromOther = false)
    {
        // The send-check option is what asks for the receipt; the case's own options are added to
        // it.
        const DWORD command = kCommandSendMsg | kOptionSendCheck | options;
        Deliver(Datagram(command, 4, fromOther ? kOtherPeerMac : kPeerMac, "你好", number),
                fromOther ? kOtherPeer : kPeer);
    }
    int Receipts()
    {
        int count = 0;
        // The low byte of the command is the command proper and the higher bits are options, so
        // they are masked off before comparing. Each match adds one.
        for (const auto& [datagram, packet] : TakeSent()) count += (packet.command & 0xFF) == kCommandRecvMsg;
        return count;
    }

    // Points at the record in the engine's host list, so a change made through it, such as the
    // group, is what the engine sees for the next message.
    BuddyRecord* sender = nullptr;
};

TEST_F(ReceivedMessageHandOverTest, OneMessageIsOneHandOverWithWhatTheEngineDecided)
{
    AddBuddyGroups();
    // Five settings and the message options go in; the expected calls and four flags come out. A
    // message pops up unless noPopup is set, or absenceNoPopup while absent. With filePopup, files
    // pop up despite noPopup, but not while absent: the fifth case stays hidden. A hidden message
    // asks for a tip unless it is automatic, and one with files does not pass the plug-ins.
    struct Case {
        const char* name;
        int noPopup, absenceNoPopup, absent, filePopup, groupSound;
        DWORD options;
        std::vector<std::string> calls;
        BOOL quiet, playSound, popUp, tipWhenHidden;
    } const cases[] = {
        {"shown at once", 0, 0, 0, 0, 0, 0, {"plug-ins", "deliver"}, FALSE, FALSE, TRUE, FALSE},
        {"kept hidden, with a tip", 1, 0, 0, 0, 0, 0, {"plug-ins", "deliver"}, FALSE, FALSE, FALSE, TRUE},
        {"kept hidden while absent", 0, 1, 1, 0, 0, 0, {"plug-ins", "deliver"}, FALSE, FALSE, FALSE, TRUE},
        {"files pop up, unseen by the plug-ins", 1, 0, 0, 1, 0, IPMSG_FILEATTACHOPT, {"deliver"},
         FALSE, FALSE, TRUE, FALSE},
        {"files stay hidden while absent", 1, 0, 1, 1, 0, IPMSG_FILEATTACHOPT, {"deliver"},
         FALSE, FALSE, FALSE, TRUE},
        {"an automatic message is quiet", 1, 0, 0, 0, 0, kOptionAutomatic, {"plug-ins", "deliver"},
         TRUE, FALSE, FALSE, FALSE},
        {"the sender's group sounds", 0, 0, 0, 0, 1, 0, {"plug-ins", "deliver"}, FALSE, TRUE, TRUE, FALSE},
    };
    // Puts the sender in the group whose sound the cases switch; ownSound stays on throughout, so
    // only the last case, with sound set to 1, expects a sound.
    std::strcpy(sender->localGroup, "同事");
    settings.MemberGroups[1].ownSound = 1;
    // Has to reach the window as blockSpam, which is expected in every case.
    settings.StopRubbish = 1;
    long number = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.NOPOPUPCHECK_STR = c.noPopup;
        settings.ABSENCENONPOPUP_STR = c.absenceNoPopup;
        settings.ABSENCECHECK_STR = c.absent;
        settings.FilePopup = c.filePopup;
        settings.MemberGroups[1].sound = c.groupSound;
        engine->portCalls.clear();
        engine->delivered.clear();

        // Each case needs a new number, 101 to 107. A number used again by the same sender would
        // count as a repetition and not be delivered.
        Message(++number, c.options);
        EXPECT_EQ(engine->portCalls, c.calls);
        // Stops the test if nothing was delivered, since the first entry is read next.
        ASSERT_EQ(engine->delivered.size(), 1u);
        const HandOverEngine::Delivered& message = engine->delivered[0];
        EXPECT_EQ(message.sender, sender);
        EXPECT_EQ(message.number, number);
        EXPECT_EQ(message.text, "你好");
        EXPECT_EQ(message.manager, manager.get());  // the engine's objects, for a window not attached yet
        EXPECT_TRUE(message.blockSpam);
        EXPECT_EQ(message.quiet, c.quiet);
        EXPECT_EQ(message.playSound, c.playSound);
        EXPECT_EQ(message.popUp, c.popUp);
        EXPECT_EQ(message.tipWhenHidden, c.tipWhenHidden);
    }
}

TEST_F(ReceivedMessageHandOverTest, ARepeatForALostReceiptIsAnsweredButNeitherJudgedNorHandedOver)
{
    Message(7);
    Message(7);
    // Both copies are answered, so a sender whose receipt was lost can stop repeating, while the
    // call list below holds a single hand-over.
    EXPECT_EQ(Receipts(), 2);
    EXPECT_EQ(engine->portCalls, (std::vector<std::string>{"plug-ins", "deliver"}));

    // Another sender's message under the same number is no repetition; the next number goes on.
    Deliver(Datagram(kCommandAnsEntry, 4, kOtherPeerMac, "小王"), kOtherPeer);
    // Repetition is judged by sender and number together: this 7 comes from the other peer and is
    // delivered. With the first 7 and the 8 that makes three.
    Message(7, 0, true);
    Message(8);
    ASSERT_EQ(engine->delivered.size(), 3u);
    EXPECT_EQ(engine->delivered[1].sender, engine->Hosts().FindFirstAt(inet_addr(kOtherPeer)));
    EXPECT_EQ(engine->delivered[2].number, 8);

    // A message the plug-ins dropped never reached a window: its repetition is judged again.
    engine->pluginResult = kPluginDrop;
    // Emptied so that the list holds only the calls for message 9; the delivered list is kept and
    // must stay at three.
    engine->portCalls.clear();
    Message(9);
    Message(9);
    // The plug-ins are asked both times and nothing is delivered, so a dropped message is not
    // remembered as one already received.
    EXPECT_EQ(engine->portCalls, (std::vector<std::string>{"plug-ins", "plug-ins"}));
    EXPECT_EQ(engine->delivered.size(), 3u);
}

}  // namespace
