#pragma once
// The short UDP negotiations that set up remote assistance, remote control and voice chat between two
// users, before any other connection is made. Each negotiation has a state (0 idle, else the command
// number that led to it) and the peer it runs with: an answer counts only from that peer and only
// while its request is pending, and a session starts only toward it. The chat window begins and ends
// the asking side's negotiations (Begin / End) when the user asks or cancels.
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <atomic>
#include <string>

class CMsgEngine;
class ChatEndpoint;
struct MsgPacket;

// What the assistance server reports to the engine's window while it serves the agreed viewer: a status
// line (wParam: a text that lives as long as the program) and the end of the link.
constexpr UINT WM_ASSIST_STATUS = WM_USER + 191;
constexpr UINT WM_ASSIST_LINK_ENDED = WM_USER + 193;

struct Negotiation {
    // Read by the assistance server's thread, which serves while the assistance runs and applies
    // input only while control is granted.
    std::atomic<int> state = 0;
    DWORD address = 0;  // the peer, network order
    DWORD port = 0;

    Negotiation() = default;
    Negotiation(const Negotiation& other) : state(other.state.load()), address(other.address), port(other.port) {}
    Negotiation& operator=(const Negotiation& other)
    {
        state = other.state.load();
        address = other.address;
        port = other.port;
        return *this;
    }

    void Begin(int newState, const HostId& peer);
    void End() { *this = Negotiation(); }
    // TRUE while a state is set with that peer.
    BOOL IsWith(const HostId& peer) const;
};

struct RemoteNegotiationStates {
    Negotiation assist;        // asking side: 0xb0 asked, 0xba delivered, 0xb1 connected
    Negotiation control;       // asking side: 0xb5 asked, 0xbc delivered, 0xb8 granted by the user
    Negotiation viewer;        // viewing side: 0xb1 agreed, 0xb3 viewing
    Negotiation voiceRequest;  // calling side: 0xa0 asked, 0xa1 delivered
    Negotiation voiceAccept;   // called side: 0xa2 accepted
    BOOL controlAgreed = FALSE;  // the viewer answered 0xb6 and waits for 0xb8
};

class RemoteNegotiation {
public:
    explicit RemoteNegotiation(CMsgEngine& engine) : m_engine(engine) {}

    // Every command from 0xa0 to 0xa8 and from 0xb0 to 0xbc.
    void OnRequest(const MsgPacket* packet);
    // The assistance server's reports: a status line for the viewer's chat window, and the end of the
    // link, which ends the assistance and its control.
    void OnAssistStatus(const char* text);
    void OnAssistLinkEnded();
    // TRUE while the agreed assistance runs, and while its viewer may also send input: the server's
    // rights, read from its own thread.
    BOOL AssistServing() const { return m_states.assist.state != 0; }
    BOOL AssistControlGranted() const;

    RemoteNegotiationStates m_states;

private:
    void OnAssistRequest(const MsgPacket& packet);
    void OnAssistConfirmed(const MsgPacket& packet);
    void OnAssistCancelled(const MsgPacket& packet);
    void OnAssistDelivered(const MsgPacket& packet);
    void OnAssistBusyOrRefused(const MsgPacket& packet, const char* notice);
    void OnAssistAgreed(const MsgPacket& packet);
    void OnControlOffer(const MsgPacket& packet);
    void OnControlDelivered(const MsgPacket& packet);
    void OnControlAgreed(const MsgPacket& packet);
    void OnControlGranted(const MsgPacket& packet, BOOL granted);
    void OnVoiceRequest(const MsgPacket& packet);
    void OnVoiceNoLongerWaits(const MsgPacket& packet);
    void OnVoiceDelivered(const MsgPacket& packet);
    void OnVoiceAccepted(const MsgPacket& packet);
    void OnVoiceDeclined(const MsgPacket& packet, const char* notice);
    void OnVoiceEnded(const MsgPacket& packet);

    void Answer(const MsgPacket& packet, DWORD command);
    BuddyRecord* Sender(const MsgPacket& packet) const;
    // The sender's chat window: opened shown, found only, or found or made shown.
    ChatEndpoint* ShownChat(const MsgPacket& packet);
    ChatEndpoint* FoundChat(const MsgPacket& packet);
    ChatEndpoint* FoundOrMadeChat(const MsgPacket& packet);
    // Asks the local user about the sender; FALSE also when the sender left the host list before.
    BOOL AskUser(const MsgPacket& packet, HWND owner, const char* question, const char* caption,
                 BOOL* answered);
    void ResetAssistButtons(ChatEndpoint* chat);
    ChatEndpoint* AssistChat();

    CMsgEngine& m_engine;
};
