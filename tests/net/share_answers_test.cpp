/*
 * Feeds share-listing answers and requests to the engine as datagrams and checks which windows,
 * prompts, notices and replies follow. An answer passes the host list first, then the peer's chat,
 * whose shareRequest says what that chat is still waiting for; zero means nothing.
 * ShareBrowsingEngine records listings in place of opening windows and hands out fake chats by
 * address. A password prompt is recorded at once, but its result takes effect only when the Qt
 * event loop runs, so tests call processEvents between the two steps.
 */
#include "net/engine/share_answers.h"

#include "common/share_password.h"
#include "net/packet_texts.h"
#include "net/peer_share_request.h"
#include "net/engine/share_password_guard.h"
#include "platform/message_box.h"

#include "support/engine_fixture.h"
#include "support/fake_chat_endpoint.h"

#include <QCoreApplication>

#include <map>
#include <optional>

namespace {

constexpr const char* kPeer = "198.18.0.2";

// Stands in for the engine's window side: each override notes its arguments, so a test can tell a
// listing shown from an answer dropped.
class ShareBrowsingEngine : public RecordingEngine {
public:
    // Looking up a chat creates it if needed, so kFindOnly succeeds too unless windowsGone is set.
    // The recorded modes tell a mere lookup from a window brought up. Map elements do not move, so
    // the pointer stays good until chats is cleared.
    ChatEndpoint* OpenChatWindow(BuddyRecord* buddy, ChatShowMode mode, ChatCreateMode) override
    {
        opened.push_back(mode);
        return windowsGone ? nullptr : &chats[buddy->address];
    }
    void ParseShareList(ChatEndpoint* owner, const PeerShareSource& source, const std::string& listing) override
    {
        shown.push_back({"list", owner, source, listing});
    }
    void OnFolderListing(const PeerShareSource& source, const std::string& listing) override
    {
        // A folder listing arrives without an owning chat, hence the null owner.
        shown.push_back({"folder", nullptr, source, listing});
    }
    void AddShareReply(const std::string& listing, const std::string& peerText, DWORD address) override
    {
        publicReplies.push_back({listing, peerText, address});
    }

    struct Shown {
        std::string what;
        ChatEndpoint* owner;
        PeerShareSource source;
        std::string listing;
    };
    struct PublicReply {
        std::string listing, peer;
        DWORD address;
    };
    std::map<DWORD, FakeChatEndpoint> chats;
    std::vector<ChatShowMode> opened;
    std::vector<Shown> shown;
    std::vector<PublicReply> publicReplies;
    BOOL windowsGone = FALSE;
};

class ShareAnswersTest : public EngineFixture<ShareBrowsingEngine> {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The peer answers the program's entry: it is listed as the user browses.
        Deliver(Datagram(kCommandAnsEntry, 4, "AABBCCDDEEFF", std::string("小李") + '\0' + "研发部"), kPeer);
        HostId peer;
        peer.address = inet_addr(kPeer);
        peer.port = htons(2425);
        // Stops here if the peer was not listed, since its answers would then be dropped and tests
        // that expect nothing would pass for the wrong reason.
        ASSERT_NE(engine->Hosts().FindByAddress(&peer), nullptr);
        // Comes back as the chat's resend period once a typed password is sent.
        settings.RETRYMSEC_STR = 1500;
        // Listing the peer may send datagrams of its own; the tests start from an empty record.
        manager->sent.clear();
        // The user types the answer into every password prompt, or cancels it when there is none.
        SetPromptScript([this](const PromptRecord& prompt) {
            prompts.push_back(prompt);
            // An unset optional means Cancel, which differs from typing an empty password.
            if (!typed) return IDCANCEL;
            *prompt.typed = *typed;
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetPromptScript({});
        EngineFixture::TearDown();
    }

    // Empties the record first, so that what is found afterwards was caused by this answer. The
    // identity is the same whatever address the answer comes from.
    void Answer(DWORD command, const std::string& body, const char* from = kPeer)
    {
        manager->sent.clear();
        Deliver(Datagram(command, 4, "AABBCCDDEEFF", body), from);
    }

    // The same object that OpenChatWindow returns for this peer, made on first use. A reference
    // taken earlier is invalid once chats is cleared.
    FakeChatEndpoint& Chat() { return engine->chats[inet_addr(kPeer)]; }

    std::vector<PromptRecord> prompts;
    std::optional<std::string> typed;
};

TEST_F(ShareAnswersTest, AListingGoesToThePeersShareWindowWithThePasswordItWasAskedWith)
{
    // A pending request is what lets the answer through; the kept password is then handed on with
    // the listing's source.
    Chat().shareRequest = kCommandGetShareListWithPassword;
    Chat().sharePassword = "scrambled";
    Answer(kCommandAnsShareList, "1::pub::0::0::2026-12-15 03:00:00||2::a.txt::1::8::2026-12-15 03:00:00 \r\n");

    ASSERT_EQ(engine->shown.size(), 1u);
    const auto& shown = engine->shown[0];
    EXPECT_EQ(shown.what, "list");
    EXPECT_EQ(shown.owner, &Chat());
    // The trailing blank and line end are cut off, while the separators inside the listing stay.
    EXPECT_EQ(shown.listing, "1::pub::0::0::2026-12-15 03:00:00||2::a.txt::1::8::2026-12-15 03:00:00");
    EXPECT_EQ(shown.source.identity, "AABBCCDDEEFF");
    EXPECT_STREQ(shown.source.host.userName, "peer");
    EXPECT_EQ(shown.source.host.address, inet_addr(kPeer));
    EXPECT_EQ(shown.source.password, "scrambled");
    // The title shows the display name 小李 from the entry answer, whereas host.userName keeps the
    // user name "peer".
    EXPECT_EQ(shown.source.title, "文件共享--来自 用户名:小李(主机:PEERHOST)IP地址:198.18.0.2");
    EXPECT_EQ(Chat().shareRequest, 0u);
    // The chat is looked up first and shown only after its pending request has let the answer
    // through.
    EXPECT_EQ(engine->opened, (std::vector<ChatShowMode>{ChatShowMode::kFindOnly, ChatShowMode::kShow}));
    EXPECT_TRUE(manager->sent.empty());
}

TEST_F(ShareAnswersTest, AWrongPasswordOnlyLeavesANotice)
{
    Chat().shareRequest = kCommandGetShareListWithPassword;
    Answer(kCommandAnsShareList, "Error:Password not correct!");
    EXPECT_EQ(Chat().notices, std::vector<std::string>{"您查看对方共享文件时，输入的密码不正确！"});
    EXPECT_EQ(Chat().colours, std::vector<COLORREF>{kNoticeLineColor});
    // The request is used up by the refusal as well, so nothing is left to be resent, and the user
    // is not prompted again.
    EXPECT_EQ(Chat().shareRequest, 0u);
    EXPECT_TRUE(engine->shown.empty());
    EXPECT_TRUE(prompts.empty());
}

// The sharing host's side: guessing its password from many addresses reaches the strangers' cap; the
// user hears of it once, and from then on a stranger's password gets no answer at all (it was not
// checked, so it is not called wrong), while the address that gave the right one before is still served.
TEST_F(ShareAnswersTest, GuessingTheSharePasswordFromManyAddressesIsCappedAndTheUserTold)
{
    // The settings hold the scrambled form, and that is also what a peer sends.
    std::snprintf(settings.FileSharePwd, sizeof settings.FileSharePwd, "%s", ScrambleSharePassword("secret").c_str());
    const auto ask = [this](const std::string& password, int host) {
        manager->sent.clear();
        const std::string from = "198.18.1." + std::to_string(host);
        Deliver(Datagram(kCommandGetShareListWithPassword, 4, "AABBCCDDEE00", password), from.c_str());
        // Looks at the last datagram sent. Silence becomes "(none)", so it can be compared like an
        // answer.
        const auto sent = TakeSent();
        return sent.empty() ? std::string("(none)") : PacketBodyText(sent.back().second);
    };
    // Host 1 gives the right password before the guessing starts, which is what keeps it served at
    // the end.
    EXPECT_NE(ask(ScrambleSharePassword("secret"), 1), "Error:Password not correct!");
    // Hosts 2 to the cap plus 1 make exactly as many wrong tries as the cap allows, each from a
    // new address, and each is still told that it is wrong.
    for (int host = 2; host <= SharePasswordGuard::kStrangersWrongPerMinute + 1; ++host)
        EXPECT_EQ(ask("guess" + std::to_string(host), host), "Error:Password not correct!");
    for (int host = SharePasswordGuard::kStrangersWrongPerMinute + 2; host < 100; ++host)
        EXPECT_EQ(ask("guess" + std::to_string(host), host), "(none)");
    // Counts by title, so unrelated notices do not disturb the result.
    int told = 0;
    for (const RecordedNotice& notice : engine->notices)
        told += notice.title == "共享密码" ? 1 : 0;
    EXPECT_EQ(told, 1);
    // Host 250 has not been seen before, so even the right password gets silence once the cap is
    // reached.
    EXPECT_EQ(ask(ScrambleSharePassword("secret"), 250), "(none)");
    const std::string earlier = ask(ScrambleSharePassword("secret"), 1);
    EXPECT_NE(earlier, "(none)");
    EXPECT_NE(earlier, "Error:Password not correct!");
}

TEST_F(ShareAnswersTest, AnAnswerTheChatDidNotAskForOpensNothing)
{
    // One listing and one refusal: without a pending request, neither shows a window nor leaves a
    // notice.
    for (const char* answer : {"1::pub::0::0::2026-12-15 03:00:00", "Error:Password not correct!"}) {
        SCOPED_TRACE(answer);
        Chat().shareRequest = 0;
        Answer(kCommandAnsShareList, answer);
    }
    // Taken once: a repeat of the same answer is dropped too.
    Chat().shareRequest = kCommandGetShareList;
    Answer(kCommandAnsShareList, "1::pub::0::0::2026-12-15 03:00:00");
    Answer(kCommandAnsShareList, "1::pub::0::0::2026-12-15 03:00:00");
    EXPECT_EQ(engine->shown.size(), 1u);
    EXPECT_TRUE(Chat().notices.empty());
    // Two lookups for the unasked answers, a lookup and a show for the accepted one, and a lookup
    // for its repeat.
    EXPECT_EQ(engine->opened, (std::vector<ChatShowMode>{ChatShowMode::kFindOnly, ChatShowMode::kFindOnly,
                                                         ChatShowMode::kFindOnly, ChatShowMode::kShow,
                                                         ChatShowMode::kFindOnly}));
}

TEST_F(ShareAnswersTest, APasswordPromptDoesNotWaitAndSendsTheTypedPasswordScrambledAndKeepsResending)
{
    // The chat asked without a password, the one state in which a demand for one opens the prompt.
    Chat().shareRequest = kCommandGetShareList;
    typed = "secret42";
    Answer(kCommandAnsShareList, "Error:Need Password!");

    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].caption, "共享密码--用户名:小李(主机:PEERHOST)IP地址:198.18.0.2");
    EXPECT_EQ(prompts[0].text, "请输入密码：");
    // The handler has returned before the user's answer: nothing is sent until it comes, and nothing
    // is pending meanwhile, so that no resend of an earlier password goes out while the user types.
    EXPECT_EQ(Chat().shareRequest, 0u);
    EXPECT_TRUE(manager->sent.empty());
    EXPECT_EQ(engine->opened, (std::vector<ChatShowMode>{ChatShowMode::kFindOnly, ChatShowMode::kShow}));

    QCoreApplication::processEvents();
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first.address, inet_addr(kPeer));
    EXPECT_EQ(sent[0].second.command & kCommandMask, kCommandGetShareListWithPassword);
    EXPECT_EQ(PacketBodyText(sent[0].second), ScrambleSharePassword("secret42"));
    // The chat keeps the scrambled form, the same text that went out, so a resend can repeat it.
    EXPECT_EQ(Chat().sharePassword, ScrambleSharePassword("secret42"));
    // Pending again, now as a request with password, so that the peer's next answer is accepted.
    EXPECT_EQ(Chat().shareRequest, kCommandGetShareListWithPassword);
    EXPECT_EQ(Chat().resendPeriod, 1500u);
    EXPECT_TRUE(engine->shown.empty());
}

TEST_F(ShareAnswersTest, APasswordIsAskedOnlyForAListingTheChatAskedForAndOnceAtATime)
{
    typed = "pw";
    // Zero is a chat that asked nothing; the other value is one that has already sent a password.
    // Both ignore the demand and keep their request as it was.
    for (DWORD request : std::vector<DWORD>{0, kCommandGetShareListWithPassword}) {
        SCOPED_TRACE(request);
        Chat().shareRequest = request;
        Answer(kCommandAnsShareList, "Error:Need Password!");
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompts.empty());
        EXPECT_TRUE(TakeSent().empty());
        EXPECT_EQ(Chat().shareRequest, request);
    }
    EXPECT_EQ(engine->opened, (std::vector<ChatShowMode>{ChatShowMode::kFindOnly, ChatShowMode::kFindOnly}));

    // Asked twice while the first prompt is open: the second answer is ignored.
    Chat().shareRequest = kCommandGetShareList;
    Answer(kCommandAnsShareList, "Error:Need Password!");
    // The first answer used up the request. Setting it again leaves the open prompt as the only
    // reason for ignoring the second answer.
    Chat().shareRequest = kCommandGetShareList;
    Answer(kCommandAnsShareList, "Error:Need Password!");
    EXPECT_EQ(prompts.size(), 1u);
    QCoreApplication::processEvents();
    // One prompt leads to one request, however many demands came in while it was open.
    EXPECT_EQ(TakeSent().size(), 1u);

    // Once answered, the chat may be asked again.
    Chat().shareRequest = kCommandGetShareList;
    Answer(kCommandAnsShareList, "Error:Need Password!");
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_EQ(TakeSent().size(), 1u);
}

TEST_F(ShareAnswersTest, APasswordPromptEndsQuietlyWhenCancelledOrTheWindowWent)
{
    struct Case {
        const char* name;
        std::optional<std::string> typed;
        BOOL windowGoes;
    };
    for (const Case& c : {Case{"cancelled", std::nullopt, FALSE}, Case{"window closed meanwhile", "pw", TRUE}}) {
        SCOPED_TRACE(c.name);
        // Drops the chat of the previous case, so that each case starts with a fresh one.
        engine->chats.clear();
        engine->windowsGone = FALSE;
        typed = c.typed;
        Chat().shareRequest = kCommandGetShareList;
        Answer(kCommandAnsShareList, "Error:Need Password!");
        // Changes between the prompt and its result: from here on the lookup returns null, and the
        // typed password has no chat to go to.
        engine->windowsGone = c.windowGoes;
        QCoreApplication::processEvents();
        EXPECT_TRUE(TakeSent().empty());
        // Chat() reads the map directly and would still find an entry, so the check has a meaning
        // only where the window stayed.
        if (!c.windowGoes) {
            EXPECT_EQ(Chat().shareRequest, 0u);
        }
    }
}

TEST_F(ShareAnswersTest, APasswordIsCutToTheRoomOfItsField)
{
    Chat().shareRequest = kCommandGetShareList;
    typed = std::string(60, 'a');
    Answer(kCommandAnsShareList, "Error:Need Password!");
    QCoreApplication::processEvents();
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // Measures the body as sent, after scrambling: 60 typed characters end up as 48.
    EXPECT_EQ(PacketBodyText(sent[0].second).size(), 48u);
}

TEST_F(ShareAnswersTest, FolderListingsAndPublicAnswersGoToTheirWindows)
{
    Answer(kCommandAnsFolderListing, "1::..::0::0::2026-12-15 03:00:00 ");
    ASSERT_EQ(engine->shown.size(), 1u);
    EXPECT_EQ(engine->shown[0].what, "folder");
    // The closing blank is cut here too, as it is for the listing of a chat.
    EXPECT_EQ(engine->shown[0].listing, "1::..::0::0::2026-12-15 03:00:00");
    EXPECT_EQ(engine->shown[0].source.identity, "AABBCCDDEEFF");
    EXPECT_EQ(engine->shown[0].source.title, "文件共享--来自 用户名:小李(主机:PEERHOST)IP地址:198.18.0.2");
    // Folder listings need no chat and no pending request, so none is looked up.
    EXPECT_TRUE(engine->opened.empty());

    Answer(kCommandAnsPublicShares, "1::pub::0::0::2026-12-15 03:00:00\r\n");
    ASSERT_EQ(engine->publicReplies.size(), 1u);
    EXPECT_EQ(engine->publicReplies[0].listing, "1::pub::0::0::2026-12-15 03:00:00");
    // Composed of display name, host, address, user name and the second text of the entry answer
    // that SetUp delivered.
    EXPECT_EQ(engine->publicReplies[0].peer, "小李(PEERHOST)198.18.0.2(peer)研发部");
    EXPECT_EQ(engine->publicReplies[0].address, inet_addr(kPeer));
}

TEST_F(ShareAnswersTest, AskingForThePeersSharesForgetsTheLastPasswordAndSendsTheListingRequest)
{
    // A password left from earlier must not be attached to the new request or to the listing it
    // brings.
    Chat().sharePassword = "old";
    HostId peer;
    peer.address = inet_addr(kPeer);
    peer.port = htons(2425);
    RequestPeerShareList(*manager, Chat(), peer);
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first.address, inet_addr(kPeer));
    EXPECT_EQ(sent[0].second.command & kCommandMask, kCommandGetShareList);
    EXPECT_EQ(PacketBodyText(sent[0].second), "");
    EXPECT_EQ(Chat().shareRequest, kCommandGetShareList);
    EXPECT_EQ(Chat().sharePassword, "");

    // The answer asks for the password: the chat asked, so the prompt opens.
    typed = "pw";
    // Accepted because RequestPeerShareList itself set shareRequest; the test does not set it by
    // hand here.
    Answer(kCommandAnsShareList, "Error:Need Password!");
    EXPECT_EQ(prompts.size(), 1u);
}

TEST_F(ShareAnswersTest, AnswersFromHostsOutsideTheHostListAreDropped)
{
    for (DWORD command : {kCommandAnsShareList, kCommandAnsPublicShares, kCommandAnsFolderListing}) {
        Answer(command, "Error:Need Password!", "198.18.0.9");
        Answer(command, "1::pub::0::0::2026-12-15 03:00:00", "198.18.0.9");
    }
    EXPECT_TRUE(engine->shown.empty());
    EXPECT_TRUE(engine->publicReplies.empty());
    EXPECT_TRUE(prompts.empty());
    // Not even a lookup takes place: an unknown sender is dropped before its chat is sought,
    // unlike an unasked answer from a listed peer, which leaves a kFindOnly entry.
    EXPECT_TRUE(engine->opened.empty());
    EXPECT_TRUE(TakeSent().empty());
}

}  // namespace
