#pragma once
// The short UDP negotiations that set up remote assistance, remote control and voice chat between two
// users, before any other connection is made. Each negotiation has a state (0 idle, else the command
// number that led to it) and the peer it runs with: an answer counts only from that peer and only
// while its request is pending, and a session starts only toward it. The chat window begins and ends
// the asking side's negotiations (Begin / End) when the user asks or cancels.
//
// The user's questions never wait inside a datagram's handler: each is put up without waiting and its
// answer is sent when the user gives it. One question of each kind is open at a time; a request of
// that kind from another peer meanwhile is answered busy, and every host has its requests that ask the
// user handled only a few times in a period.
#include "net/remote_sessions.h"
#include "net/request_rate.h"
#include "platform/message_box.h"
#include "platform/win_types.h"

#include <array>
#include <functional>
#include <string>

class AssistServerHandler;
class CBuddyList;
class CMsgManager;
class ChatEndpoint;
class EnginePort;
class VoiceHandler;
struct MsgPacket;

// What the negotiations use of the engine: the manager (the engine's own pointer, read at each use),
// the host list, and the port and the handlers as they stand when asked.
struct RemoteNegotiationContext {
    CMsgManager* const& manager;
    CBuddyList& hosts;
    std::function<EnginePort&()> port;
    std::function<VoiceHandler&()> voice;
    std::function<AssistServerHandler&()> assistServer;
};

// The questions a negotiation puts to the user, one open at a time of each.
enum class QuestionKind : int {
    kAssistRequest,  // a peer asks to be assisted (0xb0)
    kAssistAgreed,   // the peer asked agreed: connect? (0xb1)
    kControlOffer,   // the assisted peer offers control (0xb5)
    kControlAgreed,  // the viewer takes control: grant it? (0xb6)
    kVoiceRequest,   // a peer calls (0xa0)
    kCount
};

class RemoteNegotiation final : public RemoteSessions {
public:
    // Requests that ask the user, per host and period.
    static constexpr int kQuestionsPerPeriod = 5;
    static constexpr DWORD kQuestionPeriodMs = 10000;

    explicit RemoteNegotiation(RemoteNegotiationContext engine) : m_engine(std::move(engine)) {}
    // Questions still open are taken back.
    ~RemoteNegotiation() override;
    RemoteNegotiation(const RemoteNegotiation&) = delete;
    RemoteNegotiation& operator=(const RemoteNegotiation&) = delete;

    // Every command from 0xa0 to 0xa8 and from 0xb0 to 0xbc.
    void OnRequest(const MsgPacket* packet);
    // The assistance server's reports: a status line for the viewer's chat window, and the end of the
    // link, which ends the assistance and its control.
    // Both name the viewer of their link: a report of a link that is over changes nothing.
    // The link's end says whether the viewer left or the link broke.
    void OnAssistStatus(const char* text, DWORD viewer);
    void OnAssistLinkEnded(DWORD viewer, BOOL viewerLeft);
    BOOL AssistServing(DWORD viewer) const override;
    BOOL AssistControlGranted(DWORD viewer) const override;
    void EndAssist() override;
    void EndViewing(const HostId& peer) override;
    void OnViewerClosed(DWORD address) override;
    void EndVoice(const HostId& peer) override;
    // The peer left the LAN: every negotiation with it ends. The program quits: the peers hear a cancel.
    void OnPeerLeft(const HostId& peer);
    void EndAll();

    // TRUE while a question of the kind waits for the user's answer.
    BOOL IsAsking(QuestionKind kind) const { return Question(kind).id != 0; }

private:
    struct OpenQuestion {
        QuestionId id = 0;  // 0: none open
        HostId peer{};
    };
    using Answered = std::function<void(const HostId& peer, BOOL yes)>;

    // The requests that ask the user, answered or ignored before their handlers when they come too often.
    static BOOL AsksTheUser(DWORD command);

    void OnAssistRequest(const MsgPacket& packet);
    void OnAssistRequestAnswered(const HostId& peer, BOOL yes);
    void OnAssistConfirmed(const MsgPacket& packet);
    void OnAssistCancelled(const MsgPacket& packet);
    void OnAssistDelivered(const MsgPacket& packet);
    void OnAssistBusyOrRefused(const MsgPacket& packet, const char* notice);
    void OnAssistAgreed(const MsgPacket& packet);
    void OnAssistAgreedAnswered(const HostId& peer, BOOL yes);
    void OnControlOffer(const MsgPacket& packet);
    void OnControlOfferAnswered(const HostId& peer, BOOL yes);
    void OnControlDelivered(const MsgPacket& packet);
    void OnControlAgreed(const MsgPacket& packet);
    void OnControlAgreedAnswered(const HostId& peer, BOOL yes);
    void OnControlGranted(const MsgPacket& packet, BOOL granted);
    void OnVoiceRequest(const MsgPacket& packet);
    void OnVoiceRequestAnswered(const HostId& peer, BOOL yes);
    void OnVoiceNoLongerWaits(const MsgPacket& packet);
    void OnVoiceDelivered(const MsgPacket& packet);
    void OnVoiceAccepted(const MsgPacket& packet);
    void OnVoiceDeclined(const MsgPacket& packet, const char* notice);
    void OnVoiceEnded(const MsgPacket& packet);

    void Answer(const HostId& peer, DWORD command);
    BuddyRecord* Sender(const HostId& peer) const;
    // The sender's chat window: opened and shown, found only, or found or made shown; what is shown
    // passes the bound of windows nobody opened.
    ChatEndpoint* ShownChat(const HostId& peer);
    ChatEndpoint* FoundChat(const HostId& peer);
    ChatEndpoint* FoundOrMadeChat(const HostId& peer);
    // The window a request is asked in, shown; the peer hears delivered, or refused at once when there
    // is none (a host not in the list), so it never waits for a question that nobody sees.
    ChatEndpoint* ChatToAskIn(const HostId& peer, DWORD delivered, DWORD refused);

    OpenQuestion& Question(QuestionKind kind) { return m_questions[static_cast<int>(kind)]; }
    const OpenQuestion& Question(QuestionKind kind) const { return m_questions[static_cast<int>(kind)]; }
    BOOL IsAskingAbout(QuestionKind kind, const HostId& peer) const;
    // Takes the question of the kind back when it is about that peer; TRUE when there was one.
    BOOL Withdraw(QuestionKind kind, const HostId& peer);
    // Puts the question about the sender to the user without waiting; answered runs with the user's
    // answer. Nothing is asked when the sender left the host list.
    void Ask(QuestionKind kind, const HostId& peer, HWND owner, const char* question, const char* caption,
             Answered answered);
    void ResetAssistButtons(ChatEndpoint* chat);
    ChatEndpoint* AssistChat();
    void EndViewer();
    void EndVoiceStates();

    RemoteNegotiationContext m_engine;
    std::array<OpenQuestion, static_cast<int>(QuestionKind::kCount)> m_questions{};
    RequestRate m_questionRate{kQuestionsPerPeriod, kQuestionPeriodMs};
};
