/*
 * Feeds datagrams to an engine whose viewer window, voice and assist server are replaced by
 * recorders, then checks the commands sent back, the final negotiation states and the sessions
 * started or stopped. The tables hold cases as data: a setup puts the states where the case
 * begins, and Run delivers its steps and answers questions from a script. An answer takes effect
 * when the Qt event loop runs, so a test can act between a question and its answer by holding back
 * processEvents. The recorders share one list in the engine, which keeps their calls in order.
 */
#include "net/engine/remote_negotiation.h"

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/sound_output.h"
#include "support/chat_request_fakes.h"
#include "support/engine_fixture.h"

#include <QCoreApplication>

#include <array>
#include <deque>
#include <functional>
#include <map>

namespace {

// The three addresses must differ in their last number: ListPeers builds the MAC from it, and the
// viewer and assist server recorders print nothing else of the address.
constexpr const char* kPeerA = "198.18.0.2";
constexpr const char* kPeerB = "198.18.0.3";
constexpr const char* kSelf = "198.18.0.1";

// Replaces the viewer window and the input permission with text lines, so a case can compare what
// the negotiation started with plain strings.
class NegotiationEngine : public ChatRecordingEngine {
public:
    void OpenRemoteViewer(const std::string& title, DWORD address, int port, int depth, int interval) override
    {
        sessions.push_back("viewer " + title + " " + std::to_string(ntohl(address) & 0xFF) + ":" +
                           std::to_string(port) + " " + std::to_string(depth) + " " + std::to_string(interval));
    }
    void SetRemoteControlAllowed(BOOL allowed) override
    {
        sessions.push_back(allowed ? "control allowed" : "control withdrawn");
    }
    // Shared by the engine, the voice recorder and the assist server recorder. Tests that use it
    // for more than one case clear it in between, since the comparison covers the whole list.
    std::vector<std::string> sessions;
};

// Writes into the engine's list through a pointer that is null until SetUp assigns it, so it must
// not be registered as a handler before that.
class RecordingVoice : public VoiceHandler {
public:
    BOOL StartVoiceChat(const std::string& address) override
    {
        sessions->push_back("voice " + address);
        // Reports success, so the tests here follow the path where the voice did start.
        return TRUE;
    }
    void StopVoiceChat() override { sessions->push_back("voice stopped"); }
    std::vector<std::string>* sessions = nullptr;
};

class RecordingAssistServer : public AssistServerHandler {
public:
    BOOL StartAssistServer(DWORD viewer) override
    {
        sessions->push_back("assist server for " + std::to_string(ntohl(viewer) & 0xFF));
        return TRUE;
    }
    void StopAssistServer() override { sessions->push_back("assist server stopped"); }
    std::vector<std::string>* sessions = nullptr;
};

// One datagram to the engine and what must come of it: the answers given to the questions it asks
// (and what happens while one is open), and the commands it answers with, in order, to its sender.
struct Step {
    // Used twice: as the sender of the datagram and as the only address that may receive an answer
    // during the step.
    const char* from;
    DWORD command;
    // Button codes, used from front to back, one per question. The count must match exactly: a
    // question too many and an answer left over both fail the step.
    std::vector<int> answers;
    // Compared in full and in order; an empty list states that the step must send nothing.
    std::vector<DWORD> sent;
    // Runs when a question is shown, before its answer is taken, and may change the states under
    // it. One case ends the assistance here, so that the user's yes leads to 0xb4 instead of 0xb3.
    std::function<void(RemoteNegotiationStates&)> duringQuestion = nullptr;
};

// Final states in the order assist, control, viewer, voice request, voice acceptance.
using States = std::array<int, 5>;

// One row of the negotiation table. The setup starts from idle states and a present sound device,
// the steps run in order, and the states and sessions are compared once, after the last step.
struct Case {
    const char* name;
    std::function<void(RemoteNegotiationStates&, FakeSoundDevice&)> setup;
    std::vector<Step> steps;
    States states;
    std::vector<std::string> sessions;
};

// Builds the identity that the states are begun with. Address and port are both in network byte
// order; on a little-endian machine 2425 (0x0979) is held as 0x7909, so a plain 2425 would be a
// different port.
HostId Peer(const char* dotted)
{
    HostId host;
    host.address = inet_addr(dotted);
    host.port = htons(2425);
    return host;
}

// Adds the recorders, a fake sound device and three listed peers to the engine fixture. The
// recorders are members here and the engine gets only their addresses, so they have to stay in
// place while a test runs.
class RemoteNegotiationTest : public EngineFixture<NegotiationEngine> {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the lines below already use the engine.
        EngineFixture::SetUp();
        voice.sessions = &engine->sessions;
        engine->Handlers().voice = &voice;
        assistServer.sessions = &engine->sessions;
        engine->Handlers().assistance = &assistServer;
        // The sound output is set through a global function, not through the engine, which is why
        // TearDown has to take it back.
        SetSoundOutput(&sound);
        // Hosts must be listed before they can ask: a request from an unlisted host is refused
        // without a question.
        ListPeers();
    }
    // Puts the three hosts on the list. Tests call it again between sessions, because a host that
    // sent 0x02 has left and its next request would be refused as coming from an unknown host.
    void ListPeers()
    {
        for (const char* dotted : {kPeerA, kPeerB, kSelf}) {
            MsgPacket packet = PacketFrom("peer", dotted, dotted, 0x03, "");
            char mac[16];
            std::snprintf(mac, sizeof mac, "AABBCCDDEE%02X", static_cast<unsigned>(ntohl(packet.address) & 0xFF));
            engine->AddOrUpdateBuddy(&packet, 0x03, dotted, "", 4, 0, 0, mac, 0, 0, "2.5a");
        }
    }
    void TearDown() override
    {
        // The script may hold references to locals of the test body, which has ended by now, so it
        // is dropped before the rest is taken down.
        SetPromptScript({});
        // The sound device is a member of this fixture and goes away with it; the global must not
        // keep pointing to it for the next test.
        SetSoundOutput(nullptr);
        EngineFixture::TearDown();
    }

    // Runs the steps; returns the questions asked.
    std::vector<PromptRecord> Run(const std::vector<Step>& steps)
    {
        std::vector<PromptRecord> asked;
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string("command ") + std::to_string(step.command) + " from " + step.from);
            // A copy for this step, because the script removes answers as it gives them while the
            // step itself is constant and may belong to a table used by several cases.
            std::deque<int> answers(step.answers.begin(), step.answers.end());
            // Installed anew for each step, so that answers meant for one step cannot be used up
            // by the next.
            SetPromptScript([&](const PromptRecord& prompt) {
                asked.push_back(prompt);
                // Comes before the answer is looked up, so the states are already changed when the
                // answer is processed.
                if (step.duringQuestion) step.duringQuestion(engine->Negotiations().m_states);
                if (answers.empty()) {
                    ADD_FAILURE() << "an unexpected question: " << prompt.caption;
                    // After a missing answer the step goes on with a no, which starts no session
                    // and lets the checks below still report what was sent.
                    return IDNO;
                }
                const int answer = answers.front();
                answers.pop_front();
                return answer;
            });
            // Leaves only the commands of this step to compare; whatever an earlier step or test
            // line sent is dropped.
            manager->sent.clear();
            Deliver(Datagram(step.command, 4, "AABBCCDDEE0F"), step.from);
            // The answer to a question arrives from the event loop.
            QCoreApplication::processEvents();
            // Reads the commands from before and after the answer as one list. A 0xb0 answered
            // with yes gives 0xba while the datagram is handled and 0xb1 once the events are
            // processed, hence {0xba, 0xb1}.
            EXPECT_EQ(SentCommands(step.from), step.sent);
            EXPECT_TRUE(answers.empty()) << "a question was not asked";
        }
        return asked;
    }

    // The commands sent since the last look, all to that address.
    std::vector<DWORD> SentCommands(const char* to)
    {
        std::vector<DWORD> sent;
        for (const SentDatagram& datagram : manager->sent) {
            EXPECT_EQ(datagram.address, inet_addr(to));
            // Only the low byte is compared; whatever stands in the higher bits is ignored, so
            // 0x1B1 would count as 0xb1.
            sent.push_back(ParseSent(datagram, 0, 0).command & 0xFF);
        }
        manager->sent.clear();
        return sent;
    }

    // The order has to match the one given at States, since the expected values are bare numbers
    // and a swap would compile unnoticed.
    States CurrentStates() const
    {
        const RemoteNegotiationStates& s = engine->Negotiations().m_states;
        return {s.assist.state, s.control.state, s.viewer.state, s.voiceRequest.state, s.voiceAccept.state};
    }

    // Returns a reference, so a test may keep it and read what later datagrams add, as long as the
    // chat is not erased in between.
    FakeChatEndpoint& ChatOf(const char* dotted) { return engine->chats[inet_addr(dotted)]; }

    RecordingVoice voice;
    RecordingAssistServer assistServer;
    FakeSoundDevice sound;
};

// Kept at namespace scope so that the table's lambdas can use them without a capture.
const HostId kA = Peer(kPeerA);
const HostId kB = Peer(kPeerB);

// The setup of cases that begin idle: the loop has already reset the states, so nothing is left to
// do.
void None(RemoteNegotiationStates&, FakeSoundDevice&) {}

// clang-format off
const Case kCases[] = {
    // Viewing side of assistance.
    {"a request accepted, then confirmed: the viewer opens", None,
     {{kPeerA, 0xb0, {IDYES}, {0xba, 0xb1}}, {kPeerA, 0xb3, {}, {}}},
     {0, 0, 0xb3, 0, 0}, {"viewer 与 198.18.0.2(198.18.0.2)(IP:198.18.0.2) 远程协助中 2:2426 24 1000"}},
    {"a request refused", None, {{kPeerA, 0xb0, {IDNO}, {0xba, 0xb2}}}, {0, 0, 0, 0, 0}, {}},
    {"a second request while viewing is busy, without a question",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.viewer.Begin(0xb3, kA); },
     {{kPeerB, 0xb0, {}, {0xbb}}}, {0, 0, 0xb3, 0, 0}, {}},
    {"a second request while the agreement waits is busy too",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.viewer.Begin(0xb1, kA); },
     {{kPeerB, 0xb0, {}, {0xbb}}}, {0, 0, 0xb1, 0, 0}, {}},
    {"a request from the own address passes the busy test",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.viewer.Begin(0xb3, kA); },
     {{kSelf, 0xb0, {IDNO}, {0xba, 0xb2}}}, {0, 0, 0, 0, 0}, {}},
    {"a confirmation to a viewer that did not agree is ignored", None,
     {{kPeerA, 0xb3, {}, {}}}, {0, 0, 0, 0, 0}, {}},
    {"a confirmation from another peer than the one agreed with is ignored",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.viewer.Begin(0xb1, kA); },
     {{kPeerB, 0xb3, {}, {}}}, {0, 0, 0xb1, 0, 0}, {}},
    {"a stranger's cancel leaves the session", [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.viewer.Begin(0xb3, kA); },
     {{kPeerB, 0xb4, {}, {}}, {kPeerA, 0xb4, {}, {}}}, {0, 0, 0, 0, 0}, {}},
    // Asking side of assistance.
    {"an agreement after the asker gave up is answered with a cancel, without a question", None,
     {{kPeerA, 0xb1, {}, {0xb4}}}, {0, 0, 0, 0, 0}, {}},
    {"an agreement from a peer that was not asked counts as late",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.assist.Begin(0xb0, kA); },
     {{kPeerB, 0xba, {}, {}}, {kPeerB, 0xb1, {}, {0xb4}}}, {0xb0, 0, 0, 0, 0}, {}},
    {"delivered, agreed and confirmed: the server runs",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.assist.Begin(0xb0, kA); },
     {{kPeerA, 0xba, {}, {}}, {kPeerA, 0xb1, {IDYES}, {0xb3}}}, {0xb1, 0, 0, 0, 0}, {"assist server for 2"}},
    {"the request ends while its confirmation is open: a yes starts nothing, the peer hears the cancel",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.assist.Begin(0xba, kA); },
     {{kPeerA, 0xb1, {IDYES}, {0xb4}, [](RemoteNegotiationStates& s) { s.assist.End(); }}},
     {0, 0, 0, 0, 0}, {}},
    {"the asker says no to the agreement",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.assist.Begin(0xba, kA); s.control.Begin(0xb5, kA); },
     {{kPeerA, 0xb1, {IDNO}, {0xb4}}}, {0, 0, 0, 0, 0}, {}},
    {"busy and refused answers end both requests",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.assist.Begin(0xba, kA); s.control.Begin(0xb5, kA); },
     {{kPeerB, 0xbb, {}, {}}, {kPeerA, 0xb2, {}, {}}}, {0, 0, 0, 0, 0}, {}},
    // Control.
    {"control offered, taken and granted",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.viewer.Begin(0xb3, kA); },
     {{kPeerA, 0xb5, {IDYES}, {0xbc, 0xb6}}, {kPeerA, 0xb8, {}, {}}, {kPeerA, 0xb9, {}, {}}},
     {0, 0, 0xb3, 0, 0}, {"control allowed", "control withdrawn"}},
    {"a grant the viewer never agreed to is ignored",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.viewer.Begin(0xb3, kA); },
     {{kPeerA, 0xb8, {}, {}}, {kPeerB, 0xb5, {}, {}}}, {0, 0, 0xb3, 0, 0}, {}},
    {"a grant from another peer is ignored",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.viewer.Begin(0xb3, kA); s.controlAgreed = TRUE; },
     {{kPeerB, 0xb8, {}, {}}}, {0, 0, 0xb3, 0, 0}, {}},
    {"a control agreement after the asker gave up is withdrawn", None,
     {{kPeerA, 0xb6, {}, {0xb9}}}, {0, 0, 0, 0, 0}, {}},
    {"the asker grants control", [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.control.Begin(0xb5, kA); },
     {{kPeerA, 0xbc, {}, {}}, {kPeerA, 0xb6, {IDYES}, {0xb8}}, {kPeerA, 0xbc, {}, {}}}, {0, 0xb8, 0, 0, 0}, {}},
    {"control the asker does not grant gives no input",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.control.Begin(0xbc, kA); },
     {{kPeerA, 0xb6, {IDNO}, {0xb9}}}, {0, 0xbc, 0, 0, 0}, {}},
    {"after a refused control the request stays delivered",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.control.Begin(0xbc, kA); },
     {{kPeerA, 0xb7, {}, {}}}, {0, 0xbc, 0, 0, 0}, {}},
    // Voice, called side.
    {"a call accepted starts the voice toward the caller", None,
     {{kPeerA, 0xa0, {IDYES}, {0xa1, 0xa2}}}, {0, 0, 0, 0, 0xa2}, {"voice 198.18.0.2"}},
    {"a call refused", None, {{kPeerA, 0xa0, {IDNO}, {0xa1, 0xa3}}}, {0, 0, 0, 0, 0}, {}},
    {"without a sound device the call is delivered, then refused before any question",
     [](RemoteNegotiationStates&, FakeSoundDevice& d) { d.present = false; },
     {{kPeerA, 0xa0, {}, {0xa1, 0xa7}}}, {0, 0, 0, 0, 0}, {}},
    {"a call while one runs is busy",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.voiceAccept.Begin(0xa2, kB); },
     {{kPeerA, 0xa0, {}, {0xa6}}}, {0, 0, 0, 0, 0xa2}, {}},
    {"the caller no longer waits: the voice stops",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.voiceAccept.Begin(0xa2, kA); },
     {{kPeerB, 0xa8, {}, {}}, {kPeerA, 0xa8, {}, {}}}, {0, 0, 0, 0, 0}, {"voice stopped"}},
    // Voice, calling side.
    {"an acceptance after the caller gave up gets no-longer-waits", None,
     {{kPeerA, 0xa2, {}, {0xa8}}}, {0, 0, 0, 0, 0}, {}},
    {"only the called peer's acceptance starts the voice, toward it",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.voiceRequest.Begin(0xa0, kA); },
     {{kPeerA, 0xa1, {}, {}}, {kPeerB, 0xa2, {}, {0xa8}}, {kPeerA, 0xa2, {}, {}}},
     {0, 0, 0, 0xa1, 0}, {"voice 198.18.0.2"}},
    {"refusals from others are ignored, the callee's ends the request",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.voiceRequest.Begin(0xa1, kA); },
     {{kPeerB, 0xa3, {}, {}}, {kPeerB, 0xa6, {}, {}}, {kPeerA, 0xa7, {}, {}}}, {0, 0, 0, 0, 0}, {}},
    {"only the peer of the call can end it",
     [](RemoteNegotiationStates& s, FakeSoundDevice&) { s.voiceRequest.Begin(0xa1, kA); },
     {{kPeerB, 0xa4, {}, {}}, {kPeerA, 0xa5, {}, {}}}, {0, 0, 0, 0, 0}, {"voice stopped"}},
};
// clang-format on

TEST_F(RemoteNegotiationTest, NegotiationTable)
{
    // Time stands still except for AdvanceMs, so the limit on questions does not depend on how
    // fast the table runs.
    ClockOverride clock(1000, 1'700'000'000);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        clock.AdvanceMs(RemoteNegotiation::kQuestionPeriodMs);  // each case with the full rate
        // The whole set is replaced, so a state left by one case cannot make the next one busy.
        engine->Negotiations().m_states = RemoteNegotiationStates();
        engine->sessions.clear();
        // Must come before the setup: the case without a sound device sets this to false, and
        // later calls would otherwise be refused without a question.
        sound.present = true;
        c.setup(engine->Negotiations().m_states, sound);
        // In the first case 0xb0 is accepted and gives 0xba and 0xb1, then 0xb3 opens the viewer
        // and leaves its state at 0xb3. Run checks the commands step by step; the two lines below
        // check what remains.
        Run(c.steps);
        EXPECT_EQ(CurrentStates(), c.states);
        EXPECT_EQ(engine->sessions, c.sessions);
    }
}

// Checks the texts and buttons that the table leaves out, first for a request received from one
// peer and then for a request made to another.
TEST_F(RemoteNegotiationTest, QuestionsNoticesAndButtonsShowThePeer)
{
    const std::vector<PromptRecord> asked = Run({{kPeerA, 0xb0, {IDYES}, {0xba, 0xb1}}});
    // Stops the test if the question is missing, because the lines below read the first element.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "远程协助请求:198.18.0.2(198.18.0.2)(IP:198.18.0.2)");
    EXPECT_EQ(asked[0].text, "198.18.0.2(198.18.0.2)(IP:198.18.0.2)\r\n请求您远程协助,接受请点击是，谢绝请点击否。");
    EXPECT_EQ(asked[0].type, MB_YESNO | MB_ICONQUESTION);
    FakeChatEndpoint& chat = ChatOf(kPeerA);
    EXPECT_EQ(chat.activations, 1);
    // Comparing the whole list also proves that the acceptance wrote just this one line.
    EXPECT_EQ(chat.notices, std::vector<std::string>{"您同意了对方协助请求，等待对方再次同意..."});
    EXPECT_EQ(chat.colours, std::vector<COLORREF>{kNoticeLineColor});

    // Both requests are begun toward the same peer to show that a single busy answer ends the two
    // together, with one notice and not two.
    engine->Negotiations().m_states.assist.Begin(0xb0, kB);
    engine->Negotiations().m_states.control.Begin(0xb5, kB);
    Run({{kPeerB, 0xbb, {}, {}}});
    FakeChatEndpoint& asker = ChatOf(kPeerB);
    EXPECT_EQ(asker.notices, std::vector<std::string>{"对方正在远程协助中，请稍候重试！"});
    EXPECT_EQ(asker.buttons[RequestButton::kAssist].caption, "远程协助");
    EXPECT_EQ(asker.buttons[RequestButton::kControl].caption, "申请控制");
    // Without assistance there is nothing to control, so this button goes back to its asking
    // caption but stays disabled.
    EXPECT_FALSE(asker.buttons[RequestButton::kControl].enabled);
}

// A request from a host not in the list cannot be asked: it is refused at once instead of delivered,
// so the asker does not wait for a question that nobody sees.
TEST_F(RemoteNegotiationTest, ARequestFromAHostNotInTheListIsRefusedNotDelivered)
{
    // Undoes the listing done in SetUp; the two requests below then come from a host the engine
    // does not know.
    engine->DeleteAllBuddies();
    Run({{kPeerA, 0xb0, {}, {0xb2}}, {kPeerA, 0xa0, {}, {0xa3}}});
    EXPECT_EQ(CurrentStates(), (States{0, 0, 0, 0, 0}));
    // The steps above already fail on a question that is shown; this also rules out one that is
    // still marked as open.
    EXPECT_FALSE(engine->Negotiations().IsAsking(QuestionKind::kAssistRequest));
    EXPECT_FALSE(engine->Negotiations().IsAsking(QuestionKind::kVoiceRequest));
}

// Questions wait for the user without holding up the datagrams: while one is open, another peer's
// request of its kind is busy, the asking peer's repeat is only delivered again, and the answer goes
// out when the user gives it.
TEST_F(RemoteNegotiationTest, OneQuestionOfAKindIsOpenAtATime)
{
    struct Case {
        const char* what;
        // The request, then the answers in the order they are checked: to the asker at once, to a
        // second peer meanwhile, and to the asker after the yes.
        DWORD request, delivered, busy, agreed;
        States states;
    } const cases[] = {
        {"assistance", 0xb0, 0xba, 0xbb, 0xb1, {0, 0, 0xb1, 0, 0}},
        {"voice", 0xa0, 0xa1, 0xa6, 0xa2, {0, 0, 0, 0, 0xa2}},
    };
    ClockOverride clock(1000, 1'700'000'000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock.AdvanceMs(RemoteNegotiation::kQuestionPeriodMs);
        engine->Negotiations().m_states = RemoteNegotiationStates();
        int asked = 0;
        // The yes is given as soon as the question is shown, but it is not acted on until the
        // event loop runs. Until then the engine sees the question as open.
        SetPromptScript([&](const PromptRecord&) {
            ++asked;
            return IDYES;
        });
        manager->sent.clear();
        Deliver(Datagram(c.request), kPeerA);
        EXPECT_EQ(SentCommands(kPeerA), std::vector<DWORD>{c.delivered});
        EXPECT_TRUE(engine->Negotiations().IsAsking(c.request == 0xb0 ? QuestionKind::kAssistRequest
                                                                : QuestionKind::kVoiceRequest));
        // The states are still idle here, so this busy answer comes from the open question and not
        // from a running session.
        Deliver(Datagram(c.request), kPeerB);
        EXPECT_EQ(SentCommands(kPeerB), std::vector<DWORD>{c.busy});
        // The repeat gets the delivered answer again, which tells the asker that the request
        // arrived, but the count below stays at one question.
        Deliver(Datagram(c.request), kPeerA);
        EXPECT_EQ(SentCommands(kPeerA), std::vector<DWORD>{c.delivered});
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(CurrentStates(), (States{0, 0, 0, 0, 0}));

        QCoreApplication::processEvents();
        // One answer goes out although the peer asked twice, because both requests led to the same
        // question.
        EXPECT_EQ(SentCommands(kPeerA), std::vector<DWORD>{c.agreed});
        EXPECT_EQ(CurrentStates(), c.states);
    }
}

// The reverse of the test above: the peer withdraws between the question and the answer, and the
// yes that follows must have no effect.
TEST_F(RemoteNegotiationTest, APeerThatGivesUpTakesItsOpenQuestionBack)
{
    struct Case {
        const char* what;
        DWORD request, delivered, cancel;
        const char* notice;
    } const cases[] = {
        {"assistance", 0xb0, 0xba, 0xb4, "对方取消了这次远程协助请求。"},
        {"voice", 0xa0, 0xa1, 0xa5, "对方取消了这次语音对话请求。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPromptScript([](const PromptRecord&) { return IDYES; });
        manager->sent.clear();
        Deliver(Datagram(c.request), kPeerA);
        // Also empties the record, so the check after the events sees only what the cancels and
        // the late yes might have sent.
        EXPECT_EQ(SentCommands(kPeerA), std::vector<DWORD>{c.delivered});
        Deliver(Datagram(c.cancel), kPeerB);  // a stranger's cancel changes nothing
        Deliver(Datagram(c.cancel), kPeerA);
        QCoreApplication::processEvents();
        EXPECT_TRUE(SentCommands(kPeerA).empty()) << "the yes given to a withdrawn question went out";
        // The second round depends on this too, since it starts from these states without a reset.
        EXPECT_EQ(CurrentStates(), (States{0, 0, 0, 0, 0}));
        EXPECT_EQ(ChatOf(kPeerA).notices.back(), c.notice);
        // The stranger's cancel must not leave a line in that peer's chat either.
        EXPECT_TRUE(ChatOf(kPeerB).notices.empty());
    }
}

TEST_F(RemoteNegotiationTest, AHostThatKeepsAskingIsHeardOnlyAFewTimesAPeriod)
{
    // The clock is not moved during the loop, so the hundred requests fall into one period.
    ClockOverride clock(1000, 1'700'000'000);
    int asked = 0;
    SetPromptScript([&](const PromptRecord&) {
        ++asked;
        return IDNO;
    });
    manager->sent.clear();
    for (int i = 0; i < 100; ++i) {
        Deliver(Datagram(0xb0), kPeerA);
        // Each question is answered before the next request. Otherwise the second request would
        // meet an open question and count as its repeat, and the limit would not be tested.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(asked, RemoteNegotiation::kQuestionsPerPeriod);
    // A request that is heard costs two commands, 0xba and then 0xb2, and one beyond the limit
    // gets none. With a limit of 3, for example, the hundred requests would give 6 commands.
    EXPECT_EQ(SentCommands(kPeerA).size(), 2u * RemoteNegotiation::kQuestionsPerPeriod);  // delivered, refused
    // Another host is heard meanwhile, and the first again after the period.
    Deliver(Datagram(0xa0), kPeerB);
    QCoreApplication::processEvents();
    EXPECT_EQ(SentCommands(kPeerB), (std::vector<DWORD>{0xa1, 0xa3}));
    // A whole period passes, after which the first host's count starts again and its request is
    // delivered and asked as before.
    clock.AdvanceMs(RemoteNegotiation::kQuestionPeriodMs);
    Deliver(Datagram(0xb0), kPeerA);
    QCoreApplication::processEvents();
    EXPECT_EQ(SentCommands(kPeerA), (std::vector<DWORD>{0xba, 0xb2}));
}

}  // namespace

namespace {

// A session that was accepted and then ended in any way leaves every state idle: the next request of
// another host is answered normally, not busy, and the old peer's replayed answers start nothing.
struct SessionEnd {
    // The end is a function, so a row can end its session by a local call or by a command from the
    // peer, for which it receives the sending function. The rest says what the peer is told and
    // how the next request is answered.
    const char* name;
    std::vector<Step> start;                                    // the session, up to where it runs
    std::function<void(RemoteNegotiation&, const std::function<void(DWORD)>& fromA)> end;
    std::vector<DWORD> sentToA;                                 // what the end tells peer A
    DWORD nextRequest;                                          // peer B's request after the end
    std::vector<DWORD> nextAnswer;                              // and the answer it gets
    std::vector<DWORD> replays;                                 // A's old commands sent again
};

// The three ways a session gets running: this side views, this side is viewed, this side is
// called. They must stand above the table, which copies them while it is being initialised.
const std::vector<Step> kViewing = {{kPeerA, 0xb0, {IDYES}, {0xba, 0xb1}}, {kPeerA, 0xb3, {}, {}}};
// Begins with the peer's answer, so the assistance request must already be under way; the test
// begins that state itself.
const std::vector<Step> kAssisted = {{kPeerA, 0xba, {}, {}}, {kPeerA, 0xb1, {IDYES}, {0xb3}}};
const std::vector<Step> kCalled = {{kPeerA, 0xa0, {IDYES}, {0xa1, 0xa2}}};
const std::vector<DWORD> kViewerReplays = {0xb3, 0xb8, 0xb5};
// With no control request open, 0xb6 is answered with 0xb9, as the negotiation table shows. The
// replays are therefore judged by states and sessions, not by silence.
const std::vector<DWORD> kAskerReplays = {0xba, 0xb6, 0xbc};

const SessionEnd kSessionEnds[] = {
    {"the asker cancels the viewing", kViewing, [](RemoteNegotiation&, auto fromA) { fromA(0xb4); }, {},
     0xb0, {0xba}, kViewerReplays},
    {"the viewer window closes", kViewing, [](RemoteNegotiation& r, auto) { r.OnViewerClosed(inet_addr(kPeerA)); },
     {0xb4}, 0xb0, {0xba}, kViewerReplays},
    {"the asker leaves the LAN while viewed", kViewing, [](RemoteNegotiation&, auto fromA) { fromA(0x02); }, {},
     0xb0, {0xba}, kViewerReplays},
    {"the viewing side quits", kViewing, [](RemoteNegotiation& r, auto) { r.EndAll(); }, {0xb4}, 0xb0, {0xba},
     kViewerReplays},
    {"a viewer agreed but never confirmed quits", {{kPeerA, 0xb0, {IDYES}, {0xba, 0xb1}}},
     [](RemoteNegotiation& r, auto) { r.EndAll(); }, {0xb4}, 0xb0, {0xba}, kViewerReplays},
    {"the helper cancels the assistance", kAssisted, [](RemoteNegotiation&, auto fromA) { fromA(0xb4); }, {},
     0xb0, {0xba}, kAskerReplays},
    {"the link drops", kAssisted, [](RemoteNegotiation& r, auto) { r.OnAssistLinkEnded(inet_addr(kPeerA), FALSE); }, {},
     0xb0, {0xba}, kAskerReplays},
    {"the user ends the assistance", kAssisted, [](RemoteNegotiation& r, auto) { r.EndAssist(); }, {}, 0xb0,
     {0xba}, kAskerReplays},
    {"the helper leaves the LAN", kAssisted, [](RemoteNegotiation&, auto fromA) { fromA(0x02); }, {}, 0xb0,
     {0xba}, kAskerReplays},
    {"the assisted side quits", kAssisted, [](RemoteNegotiation& r, auto) { r.EndAll(); }, {0xb4}, 0xb0, {0xba},
     kAskerReplays},
    {"the user ends an accepted call", kCalled, [](RemoteNegotiation& r, auto) { r.EndVoice(Peer(kPeerA)); },
     {0xa4}, 0xa0, {0xa1}, {}},
    {"the caller leaves the LAN", kCalled, [](RemoteNegotiation&, auto fromA) { fromA(0x02); }, {}, 0xa0, {0xa1},
     {}},
    {"the called side quits", kCalled, [](RemoteNegotiation& r, auto) { r.EndAll(); }, {0xa4}, 0xa0, {0xa1}, {}},
};

// Runs each session, ends it, replays the old peer's commands and then lets another host ask. That
// last request is the real proof: a state left behind would answer it with busy.
TEST_F(RemoteNegotiationTest, EveryEndOfASessionLetsTheNextRequestThrough)
{
    ClockOverride clock(1000, 1'700'000'000);
    for (const SessionEnd& c : kSessionEnds) {
        SCOPED_TRACE(c.name);
        clock.AdvanceMs(RemoteNegotiation::kQuestionPeriodMs);
        // Some rows end with the peer leaving, which takes it off the list, so it has to be listed
        // again for the next row.
        ListPeers();
        engine->Negotiations().m_states = RemoteNegotiationStates();
        // Only the assisted session starts with 0xba, an answer to the local user's own request,
        // so the first command is enough to tell which rows need that request set up.
        const bool assisted = c.start.front().command == 0xba;
        if (assisted) engine->Negotiations().m_states.assist.Begin(0xb0, kA);
        // The chat outlives the case, so values from earlier rows are removed before the exact
        // comparison below.
        ChatOf(kPeerA).progress.clear();
        Run(c.start);
        // Makes sure that a session is running; otherwise the checks for idle states after the end
        // would pass without proving anything.
        ASSERT_NE(CurrentStates(), (States{0, 0, 0, 0, 0}));
        // The assisted user's window shows the session running until it ends, however it ends.
        EXPECT_EQ(ChatOf(kPeerA).progress, assisted ? std::vector<BOOL>{TRUE} : std::vector<BOOL>{});
        engine->sessions.clear();
        c.end(engine->Negotiations(), [this](DWORD command) { Deliver(Datagram(command), kPeerA); });
        // Run emptied the record after its last step, so this list holds what the end itself sent
        // and nothing from the start.
        EXPECT_EQ(SentCommands(kPeerA), c.sentToA);
        EXPECT_EQ(CurrentStates(), (States{0, 0, 0, 0, 0}));
        if (assisted) EXPECT_EQ(ChatOf(kPeerA).progress.back(), FALSE);

        // Replayed answers of the old session start nothing again (and ask nothing).
        ListPeers();
        // Drops what the end recorded, such as a stopped server, so that an entry found below can
        // only come from a replay.
        engine->sessions.clear();
        for (DWORD replay : c.replays) {
            Deliver(Datagram(replay), kPeerA);
            // If a replay did ask a question, its answer would be processed here and show in the
            // states below.
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(CurrentStates(), (States{0, 0, 0, 0, 0}));
        EXPECT_TRUE(engine->sessions.empty()) << engine->sessions.front();
        manager->sent.clear();

        // The question is refused, so 0xb0 must give 0xba and 0xb2, and 0xa0 must give 0xa1 and
        // 0xa3. The u suffixes are needed because a choice made at run time between int values
        // would be a narrowing conversion inside the braces.
        Run({{kPeerB, c.nextRequest, {IDNO}, {c.nextAnswer.front(), c.nextRequest == 0xb0 ? 0xb2u : 0xa3u}}});
    }
}

}  // namespace

namespace {

// The viewer's end tells the user in the asker's chat, also after the asker ended it first; a viewer
// of an earlier session that ends late leaves the session now running alone.
TEST_F(RemoteNegotiationTest, TheViewersEndIsToldInTheChatAndOnlyEndsItsOwnSession)
{
    // The state is set directly, so the test starts with a running viewer and no earlier notices
    // from a negotiation.
    engine->Negotiations().m_states.viewer.Begin(0xb3, kA);
    engine->Negotiations().OnViewerClosed(inet_addr(kPeerA));
    EXPECT_EQ(SentCommands(kPeerA), std::vector<DWORD>{0xb4});
    EXPECT_EQ(ChatOf(kPeerA).notices.back(), "退出远程协助.");

    engine->Negotiations().OnViewerClosed(inet_addr(kPeerA));  // the asker had ended it already
    EXPECT_TRUE(SentCommands(kPeerA).empty());
    // The second end sends nothing, since the session is already over, but the user is still told:
    // one notice from each call.
    EXPECT_EQ(ChatOf(kPeerA).notices.size(), 2u);

    // A new session with another peer is running when the old peer's viewer reports its end.
    // Matching by address keeps the new one, and nobody is sent a cancel.
    engine->Negotiations().m_states.viewer.Begin(0xb3, kB);
    engine->Negotiations().OnViewerClosed(inet_addr(kPeerA));
    EXPECT_EQ(CurrentStates(), (States{0, 0, 0xb3, 0, 0}));
    EXPECT_TRUE(manager->sent.empty());
}

// The assistance ends while the asker's "同意远程协助" question is open, by the user's cancel or by the
// helper's: the question goes unanswered, nothing starts, and the window's buttons are not left at
// "取消协助".
TEST_F(RemoteNegotiationTest, AnAssistanceThatEndsTakesItsOpenConfirmationBack)
{
    // Held inside the test because the functions need the fixture's engine and Deliver, which they
    // reach through this.
    const struct {
        const char* name;
        std::function<void()> end;
        std::vector<std::string> notices;
    } cases[] = {
        {"the user cancels", [this] { engine->Negotiations().EndAssist(); }, {}},
        {"the helper cancels", [this] { Deliver(Datagram(0xb4), kPeerA); }, {"对方取消了这次远程协助请求。"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine->Negotiations().m_states = RemoteNegotiationStates();
        engine->sessions.clear();
        // A fresh chat, so the notices can be compared as a whole list and the button shows only
        // what this case did to it.
        engine->chats.erase(inet_addr(kPeerA));
        // The state of a request that was delivered and now waits for the helper, which is what
        // lets 0xb1 open the confirmation.
        engine->Negotiations().m_states.assist.Begin(0xba, kA);
        SetPromptScript([](const PromptRecord&) { return IDYES; });
        Deliver(Datagram(0xb1), kPeerA);
        EXPECT_TRUE(engine->Negotiations().IsAsking(QuestionKind::kAssistAgreed));
        c.end();
        QCoreApplication::processEvents();  // where the yes would arrive
        EXPECT_FALSE(engine->Negotiations().IsAsking(QuestionKind::kAssistAgreed));
        // Neither 0xb3 nor 0xb4 may go out. This differs from the table case that ends only the
        // state under an open question: there the yes is still processed and answered with a
        // cancel, here the question itself is withdrawn.
        EXPECT_TRUE(SentCommands(kPeerA).empty());
        EXPECT_EQ(CurrentStates(), (States{0, 0, 0, 0, 0}));
        // Stopping the server is allowed, whether it happens or not; an entry for a started server
        // would fail.
        for (const std::string& session : engine->sessions) EXPECT_EQ(session, "assist server stopped");
        // Only the cancel caption is ruled out, because a button that was not touched in this case
        // has no caption to compare.
        EXPECT_NE(ChatOf(kPeerA).buttons[RequestButton::kAssist].caption, "取消协助");
        EXPECT_EQ(ChatOf(kPeerA).notices, c.notices);
    }
}

}  // namespace

namespace {

// Every end of a running assistance tells both users who ended it, and both chats go back to the
// button that asks again; the helper's chat shows the session running and can end it.
TEST_F(RemoteNegotiationTest, BothSidesReadWhoEndedARunningAssistance)
{
    ClockOverride clock(1000, 1'700'000'000);
    // Shared by two rows: the helper's end can arrive as a datagram or as an exit on the link, and
    // the user must read the same text for both.
    const char* const helperEnded = "对方结束了远程协助，已不能再观看您的桌面。需要时可再点击远程协助按钮请求。";
    const struct {
        const char* name;
        std::function<void(RemoteNegotiation&)> end;
        const char* notice;
    } asked[] = {
        {"the helper's cancel", [this](RemoteNegotiation&) { Deliver(Datagram(0xb4), kPeerA); }, helperEnded},
        {"the viewer's exit on the link", [](RemoteNegotiation& r) { r.OnAssistLinkEnded(inet_addr(kPeerA), TRUE); },
         helperEnded},
        {"the link breaks", [](RemoteNegotiation& r) { r.OnAssistLinkEnded(inet_addr(kPeerA), FALSE); },
         "远程协助的连接中断了(网络问题，或对方的程序已退出)，对方已不能再观看您的桌面。需要时可再点击远程协助按钮请求。"},
        {"the helper leaves the LAN", [this](RemoteNegotiation&) { Deliver(Datagram(0x02), kPeerA); },
         "对方已下线，远程协助结束了。对方上线后可再点击远程协助按钮请求。"},
    };
    for (const auto& c : asked) {
        SCOPED_TRACE(c.name);
        clock.AdvanceMs(RemoteNegotiation::kQuestionPeriodMs);  // each session with the full rate
        // The last row takes the peer off the list, and the sessions below need it there.
        ListPeers();
        engine->Negotiations().m_states = RemoteNegotiationStates();
        engine->chats.erase(inet_addr(kPeerA));
        engine->Negotiations().m_states.assist.Begin(0xb0, kA);
        Run(kAssisted);
        // Confirms that the button did change while the session ran, so finding the asking caption
        // after the end shows a real return.
        EXPECT_EQ(ChatOf(kPeerA).buttons[RequestButton::kAssist].caption, "取消协助");
        c.end(engine->Negotiations());
        EXPECT_EQ(ChatOf(kPeerA).notices.back(), c.notice);
        EXPECT_EQ(ChatOf(kPeerA).buttons[RequestButton::kAssist].caption, "远程协助");
        // The other report of the same end, arriving second, adds nothing.
        Deliver(Datagram(0xb4), kPeerA);
        // The second report may name another cause than the first. In the row where the link
        // breaks, handling it again would replace the last notice with the text for an end by the
        // helper.
        engine->Negotiations().OnAssistLinkEnded(inet_addr(kPeerA), TRUE);
        EXPECT_EQ(ChatOf(kPeerA).notices.back(), c.notice);
    }

    // The helper's side: the confirmation shows the session running, the asker's end is told as one.
    clock.AdvanceMs(RemoteNegotiation::kQuestionPeriodMs);
    ListPeers();
    engine->Negotiations().m_states = RemoteNegotiationStates();
    engine->chats.erase(inet_addr(kPeerA));
    Run(kViewing);
    // Taken after the erase and the run, so it refers to the chat this session filled; the checks
    // after the next datagram read through it.
    FakeChatEndpoint& helper = ChatOf(kPeerA);
    EXPECT_EQ(helper.buttons[RequestButton::kAssist].caption, "取消协助");
    // Reading the last element of an empty list would be undefined, so the test stops here
    // instead.
    ASSERT_FALSE(helper.notices.empty());
    EXPECT_EQ(helper.notices.back(),
              "对方接受了连接，远程协助开始了：对方的桌面显示在远程协助窗口中，要结束请点击上面的取消协助按钮。");
    Deliver(Datagram(0xb4), kPeerA);
    EXPECT_EQ(helper.notices.back(), "对方结束了远程协助，远程协助窗口随之关闭。");
    EXPECT_EQ(helper.buttons[RequestButton::kAssist].caption, "远程协助");
    // The next session starts without a reset of the states, so it relies on this one having left
    // them idle.
    EXPECT_EQ(CurrentStates(), (States{0, 0, 0, 0, 0}));

    // The asker leaving the LAN is told as that.
    clock.AdvanceMs(RemoteNegotiation::kQuestionPeriodMs);
    ListPeers();
    engine->chats.erase(inet_addr(kPeerA));
    Run(kViewing);
    Deliver(Datagram(0x02), kPeerA);
    // Looked up again because the erase above removed the chat that the earlier reference stood
    // for.
    EXPECT_EQ(ChatOf(kPeerA).notices.back(), "对方已下线，远程协助结束了，远程协助窗口随之关闭。");
    EXPECT_EQ(ChatOf(kPeerA).buttons[RequestButton::kAssist].caption, "远程协助");
}

}  // namespace
