/*
 * Runs CSendJobWnd jobs from SendText through key exchange, resends and receipts to the message
 * that tells the owner a job is done. A test makes recipients with Buddy, starts a job with
 * StartJob, steps the resend timer by calling OnTimer or lets it run under PumpUntil, and reads
 * the outgoing datagrams with Sent or TakeSent, which also empty the record. Prompts go to a
 * script that records them in boxes and returns the current answer. Jobs keep the recipients they
 * were given, so TearDown deletes jobs before it releases buddies and closes key handles.
 */
#include "net/list_update_count.h"
#include "net/engine/send_job_wnd.h"
#include "net/message_cipher.h"
#include "net/message_commands.h"
#include "platform/message_box.h"
#include "support/engine_fixture.h"
#include "support/keyed_settings.h"
#include "support/peer_key_answer.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <string>
#include <vector>

namespace {

// Receives what a finished job posts to its owner.
class OwnerWindow : public MessageWindow {
public:
    // Keeps the job pointer that travels in lParam but does not delete the job: the test or
    // TearDown does that through the engine. Other messages are answered with 0 and ignored.
    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        if (message == WM_SEND_JOB_DONE) finished.push_back(reinterpret_cast<CSendJobWnd*>(lParam));
        return 0;
    }
    std::vector<CSendJobWnd*> finished;
};

class SendJobTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // With both sets present, the key requests sent by a job announce the union of their
        // capability bits, seen below as 21003.
        MakeKeySet("me", 512, kBaseSetCapability, &settings.baseKeys);
        MakeKeySet("me", 1024, kEnhancedSetCapability, &settings.enhancedKeys);
        owner.CreateWindowHandle();
        // The answer is read when a box opens, so a test sets it before the tick that is to ask.
        // The lambda captures the fixture, which is why TearDown removes the script first.
        SetPromptScript([this](const PromptRecord& box) {
            boxes.push_back(box);
            return answer;
        });
    }
    void TearDown() override
    {
        SetPromptScript({});
        // Fetches the tail anew after each deletion, because the node just handled no longer
        // exists and cannot lead to its neighbour.
        for (ListNode* node = engine->SendJobs().GetTail(); node != nullptr;
             node = engine->SendJobs().GetTail())
            engine->DeleteFinishedJob(static_cast<CSendJobWnd*>(node));
        for (BuddyRecord* buddy : buddies)
            ReleaseBuddy(buddy);
        // The key goes before the provider context it lives in. Resetting the set keeps closed
        // handles out of the base class's TearDown.
        for (KeySet* set : {&settings.baseKeys, &settings.enhancedKeys}) {
            CryptDestroyKey(set->privateKey);
            CryptReleaseContext(set->provider, 0);
            *set = KeySet{};
        }
        EngineTest::TearDown();
    }

    // The fixture holds one reference to each buddy and gives it back in TearDown. Address and
    // port are stored in network byte order, and the names must fit the record's fixed arrays.
    BuddyRecord* Buddy(const char* name, const char* dotted, bool encrypts)
    {
        auto* buddy = new BuddyRecord;
        RetainBuddy(buddy);
        std::strcpy(buddy->userName, name);
        std::strcpy(buddy->hostName, "PC");
        std::strcpy(buddy->displayName, name);
        buddy->address = inet_addr(dotted);
        buddy->port = htons(2425);
        buddy->optionBits = encrypts ? kOptionEncrypted : 0;
        buddies.push_back(buddy);
        return buddy;
    }

    // A job made in the creators' order, for these recipients, without pictures.
    CSendJobWnd* StartJob(const std::vector<BuddyRecord*>& recipients, const std::string& text,
                          HWND jobOwner = nullptr)
    {
        // The raw pointer is handed over to the engine's job list below; DeleteFinishedJob is what
        // frees it.
        auto* job = new CSendJobWnd;
        job->CreateWindowHandle();
        // Without an explicit owner, the recording OwnerWindow is told of the end. The engine's
        // links are passed just when the engine window itself is the owner.
        job->Prepare(manager.get(), &engine->Hosts(), &settings, nullptr, nullptr, nullptr,
                     jobOwner != nullptr ? jobOwner : owner.GetSafeHwnd(),
                     jobOwner == engine->GetSafeHwnd() ? engine->SendJobLinks() : SendJobEngineLinks{});
        engine->SendJobs().AddHead(job);
        for (BuddyRecord* buddy : recipients)
            job->AddRecipient(buddy);
        // Takes the number of recipients added above, so it has to follow the AddRecipient calls.
        // An empty list gives 0, which SendText then refuses.
        job->CreateRecipientStates(static_cast<int>(recipients.size()));
        // Counts one half as done in advance: with text alone to send, the job still reports its
        // end once the text is confirmed.
        job->m_nFinishedHalves = 1;
        job->SendText(text, {}, recipients.size() > 1, FALSE, FALSE, FALSE);
        return job;
    }

    // Datagrams sent since the last call, each as (destination's last address byte, command).
    std::vector<std::pair<int, DWORD>> Sent()
    {
        std::vector<std::pair<int, DWORD>> result;
        for (const auto& [datagram, packet] : TakeSent())
            result.emplace_back(ntohl(datagram.address) & 0xFF, packet.command);
        return result;
    }

    // Name and address are the buddy's own, so that the job can find the recipient the receipt
    // belongs to. OnRecipientReceipt gets the packet number as a separate argument, so the body
    // may also be empty.
    MsgPacket ReceiptFrom(const BuddyRecord* buddy, const std::string& number)
    {
        return PacketFrom(buddy->userName, "PC", inet_ntoa(in_addr{buddy->address}), 0x21, number.c_str());
    }

    OwnerWindow owner;
    std::vector<BuddyRecord*> buddies;
    std::vector<PromptRecord> boxes;
    int answer = IDCANCEL;
};

TEST_F(SendJobTest, OneMessageReachesEncipheringAndPlainRecipientsUntilEachConfirms)
{
    KeyedSettings peerKeys("peer", true, true);
    BuddyRecord* secret = Buddy("甲", "198.18.0.2", true);
    BuddyRecord* plainB = Buddy("乙", "198.18.0.3", false);
    BuddyRecord* plainC = Buddy("丙", "198.18.0.4", false);
    CSendJobWnd* job = StartJob({secret, plainB, plainC}, "大家好\r\n");
    const DWORD plainCommand = kCommandMessageWithCheck | kOptionMultiRecipient;

    // The first pass asks the enciphering recipient for its key and sends one plain datagram twice.
    const auto first = TakeSent();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].second.command, kCommandGetPubKey);
    // The capability bits travel as hexadecimal text without a prefix.
    EXPECT_STREQ(first[0].second.data, "21003");
    EXPECT_EQ(first[1].first.bytes, first[2].first.bytes);
    EXPECT_EQ(first[1].second.command, plainCommand);
    EXPECT_STREQ(first[1].second.data, "大家好\r\n");
    EXPECT_EQ(first[1].second.packetNumber, job->m_nPacketNo);

    // The key answer makes the enciphered datagram go out at once; the peer can read it.
    const std::string answerBody = PeerKeyAnswer(0x21003, peerKeys.enhancedKeys);
    const MsgPacket keyAnswer = PacketFrom("甲", "PC", "198.18.0.2", kCommandAnsPubKey, answerBody.c_str());
    engine->OnAnsPubKey(&keyAnswer);
    const auto enciphered = TakeSent();
    ASSERT_EQ(enciphered.size(), 1u);
    // A copy, because DecryptMessageText writes the plain text over the enciphered text in the
    // same buffer.
    MsgPacket received = enciphered[0].second;
    EXPECT_EQ(received.command, plainCommand | kOptionEncrypted);
    EXPECT_EQ(received.packetNumber, job->m_nPacketNo);
    DWORD mode = 0;
    ASSERT_TRUE(DecryptMessageText(peerKeys, received.data, kMaxPacketSize, &mode));
    EXPECT_STREQ(received.data, "大家好\r\n");

    // Receipts: an older packet number confirms nothing, 0 confirms the sender's recipient.
    const MsgPacket older = ReceiptFrom(plainB, std::to_string(job->m_nPacketNo - 1));
    EXPECT_FALSE(job->OnRecipientReceipt(&older, job->m_nPacketNo - 1));
    const MsgPacket any = ReceiptFrom(plainC, "0");
    EXPECT_TRUE(job->OnRecipientReceipt(&any, 0));
    job->OnTimer(kSendJobResendTimer);
    // C has confirmed and is left out. A is resent the enciphered form, with no new key request,
    // since its key is already known.
    EXPECT_EQ(Sent(),
              (std::vector<std::pair<int, DWORD>>{{2, plainCommand | kOptionEncrypted}, {3, plainCommand}}));

    const MsgPacket toB = ReceiptFrom(plainB, "");
    const MsgPacket toA = ReceiptFrom(secret, "");
    EXPECT_TRUE(job->OnRecipientReceipt(&toB, job->m_nPacketNo));
    EXPECT_TRUE(job->OnRecipientReceipt(&toA, job->m_nPacketNo));
    // A recipient confirms once; a repeated receipt is reported as not taken.
    EXPECT_FALSE(job->OnRecipientReceipt(&toA, job->m_nPacketNo));
    // This tick finds nobody left to send to. The end is posted, not called directly, so the owner
    // sees it only after events are pumped.
    job->OnTimer(kSendJobResendTimer);
    EXPECT_TRUE(Sent().empty());
    ASSERT_TRUE(PumpUntil([&] { return !owner.finished.empty(); }));
    EXPECT_EQ(owner.finished[0], job);
    engine->DeleteFinishedJob(job);
    EXPECT_TRUE(engine->SendJobs().IsEmpty());
}

// Each recipient gets the first datagram and four resends; the fifth tick opens a prompt instead
// of sending a sixth.
TEST_F(SendJobTest, SilentRecipientsGetFourResendsThenTheUserIsAsked)
{
    CSendJobWnd* job = StartJob({Buddy("a", "198.18.0.2", false), Buddy("b", "198.18.0.3", false)}, "hi");
    EXPECT_EQ(Sent().size(), 2u);
    for (int tick = 0; tick < 4; ++tick) {
        job->OnTimer(kSendJobResendTimer);
        EXPECT_EQ(Sent().size(), 2u);
    }
    EXPECT_TRUE(boxes.empty());
    answer = IDRETRY;
    job->OnTimer(kSendJobResendTimer);
    ASSERT_EQ(boxes.size(), 1u);
    // Both silent recipients are named, one to a line, ahead of the question.
    EXPECT_EQ(boxes[0].text, "a[PC]\r\nb[PC]\r\n发送失败，是否重试？");
    EXPECT_EQ(boxes[0].type, MB_RETRYCANCEL | MB_ICONINFORMATION);
    EXPECT_EQ(Sent().size(), 2u);  // Retry sends again at once and starts over
    // Retry has reset the count: four more ticks pass without a box, and the one after them asks
    // again.
    for (int tick = 0; tick < 4; ++tick)
        job->OnTimer(kSendJobResendTimer);
    Sent();
    // Cancel ends the job although nobody confirmed, and the owner is still told.
    answer = IDCANCEL;
    job->OnTimer(kSendJobResendTimer);
    EXPECT_EQ(boxes.size(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return !owner.finished.empty(); }));
}

TEST_F(SendJobTest, TheResendTimerRunsOnTheSettingsPeriodAndTheEngineWindowDeletesTheFinishedJob)
{
    // Has to be set before StartJob, where the timer is started; 10 ms keeps the wait short.
    settings.RETRYMSEC_STR = 10;
    CSendJobWnd* job = StartJob({Buddy("a", "198.18.0.2", false)}, "hi", engine->GetSafeHwnd());
    Sent();
    // The first datagram was cleared above and OnTimer is not called here, so two datagrams can
    // come only from the running timer.
    ASSERT_TRUE(PumpUntil([&] { return manager->sent.size() >= 2; }));
    const MsgPacket receipt = ReceiptFrom(buddies[0], "0");
    // The job must not be touched after this call: once events run, the engine window deletes it.
    job->OnRecipientReceipt(&receipt, 0);
    ASSERT_TRUE(PumpUntil([&] { return engine->SendJobs().IsEmpty(); }));
}

TEST_F(SendJobTest, RefusalsAndCommandOptions)
{
    // A count above zero makes SendText refuse as busy. It is put back at once so that the later
    // jobs are not refused for the same reason.
    ++ListUpdateCount;
    CSendJobWnd* busy = StartJob({Buddy("a", "198.18.0.2", false)}, "hi");
    --ListUpdateCount;
    CSendJobWnd* empty = StartJob({}, "hi");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "正忙...正稍候重试!");
    EXPECT_EQ(boxes[1].text, "错误，发送用户数为零，请刷新重试");
    EXPECT_TRUE(Sent().empty());
    // Neither refused job has a timer running, so nothing is retried later.
    EXPECT_EQ(busy->m_dwTimerState, 0u);
    EXPECT_EQ(empty->m_dwTimerState, 0u);

    // More recipients than ENCRYPTNUM_STR: everyone gets the plain datagram.
    std::vector<BuddyRecord*> many;
    // All 21 are marked as enciphering, so a shorter list would bring key requests first. They
    // share a name and differ by address.
    for (int i = 0; i < 21; ++i)
        many.push_back(Buddy("x", ("198.18.1." + std::to_string(i + 1)).c_str(), true));
    StartJob(many, "hi");
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 21u);
    for (const auto& [address, command] : sent)
        EXPECT_EQ(command, kCommandMessageWithCheck | kOptionMultiRecipient);

    // Put together by hand because this job has no host list and no owner window, which StartJob
    // would supply. It still joins the engine's list, so TearDown deletes it.
    auto* plugin = new CSendJobWnd;
    plugin->CreateWindowHandle();
    plugin->Prepare(manager.get(), nullptr, &settings, nullptr, nullptr, nullptr, nullptr);
    engine->SendJobs().AddHead(plugin);
    plugin->AddRecipient(Buddy("p", "198.18.0.9", false));
    plugin->CreateRecipientStates(1);
    settings.SendRecvMsg = 1;
    // One recipient, so the multi-recipient option is absent; SendRecvMsg and the last argument
    // account for the two options expected below.
    plugin->SendText("hi", {}, FALSE, FALSE, FALSE, TRUE);
    EXPECT_EQ(Sent(), (std::vector<std::pair<int, DWORD>>{
                          {9, kCommandMessageWithCheck | kOptionFromPlugin | kOptionSealedReadCheck}}));
}

TEST_F(SendJobTest, KeyRequestsAreAnsweredWithTheKeyBothSidesCanUse)
{
    // The head of an answer names the capability bits of the answering side and the exponent,
    // 10001 in hexadecimal being 65537. The modulus follows at four bits a digit: 256 digits for
    // the 1024-bit key, 128 for the 512-bit one. A request for 1001 gets the short key even when
    // the long one is usable, and 20002 gets nothing when the long one is not.
    struct Case {
        const char* request;
        bool enhancedUsable;
        const char* answerHead;  // null: no answer
        std::size_t modulusDigits;
    } cases[] = {
        {"21003", true, "21003:10001-", 256},
        {"1001", true, "21003:10001-", 128},
        {"1001", false, "1001:10001-", 128},
        {"20002", false, nullptr, 0},
    };
    const KeySet enhanced = settings.enhancedKeys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // Swaps just the public part. The private key and provider handles stay in place, so
        // TearDown can still close them.
        settings.enhancedKeys.publicKey = c.enhancedUsable ? enhanced.publicKey : PublicKeyRecord{};
        const MsgPacket request = PacketFrom("peer", "PC", "198.18.0.7", kCommandGetPubKey, c.request);
        engine->OnGetPubKey(&request);
        const auto sent = TakeSent();
        if (c.answerHead == nullptr) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        const std::string body = sent[0].second.data;
        EXPECT_EQ(sent[0].second.command, kCommandAnsPubKey);
        EXPECT_EQ(body.rfind(c.answerHead, 0), 0u) << body;
        // What follows the head is the modulus alone, so the difference in length is its number of
        // digits.
        EXPECT_EQ(body.size() - std::strlen(c.answerHead), c.modulusDigits);
    }
    settings.enhancedKeys.publicKey = enhanced.publicKey;
}

TEST_F(SendJobTest, KeyAnswersThatAreMalformedOrTooLongReachNoRecipient)
{
    KeyedSettings peerKeys("peer", true, true);
    BuddyRecord* secret = Buddy("甲", "198.18.0.2", true);
    CSendJobWnd* job = StartJob({secret}, "hi");
    TakeSent();
    const std::string good = PeerKeyAnswer(0x21003, peerKeys.enhancedKeys);
    const std::string tooLong = "21003:10001-" + std::string(258, 'a');  // 1032 bits
    // The first body lacks the modulus, the second the exponent as well, and the third is well
    // formed but exceeds 1024 bits.
    for (const std::string& body : {std::string("21003:10001"), std::string("21003"), tooLong}) {
        const MsgPacket answer = PacketFrom("甲", "PC", "198.18.0.2", kCommandAnsPubKey, body.c_str());
        engine->OnAnsPubKey(&answer);
        EXPECT_TRUE(TakeSent().empty()) << body;
    }
    // A refused answer leaves the recipient waiting, so the next tick asks for the key again
    // instead of sending the text, and a good answer is still accepted afterwards.
    EXPECT_EQ(job->m_sendStates[0].state, kAwaitingKey);
    job->OnTimer(kSendJobResendTimer);
    EXPECT_EQ(Sent(), (std::vector<std::pair<int, DWORD>>{{2, kCommandGetPubKey}}));
    const MsgPacket answer = PacketFrom("甲", "PC", "198.18.0.2", kCommandAnsPubKey, good.c_str());
    engine->OnAnsPubKey(&answer);
    EXPECT_EQ(job->m_sendStates[0].state, kReady);
}

}  // namespace
