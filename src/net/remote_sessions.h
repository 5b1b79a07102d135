#pragma once
// What the windows and the companions see of the remote sessions' negotiations (remote assistance,
// remote control and voice chat): each negotiation's state and peer, and the ends that the user or a
// window gives a session. The negotiations themselves run inside the engine, on the peers' requests.
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <atomic>

// What the assistance server reports to the engine's window while it serves the agreed viewer: a status
// line (wParam: a text that lives as long as the program) and the end of the link (wParam
// kAssistViewerLeft when the viewer said it leaves, 0 when the link broke).
constexpr UINT WM_ASSIST_STATUS = WM_USER + 191;
constexpr UINT WM_ASSIST_LINK_ENDED = WM_USER + 193;
constexpr WPARAM kAssistViewerLeft = 1;

struct Negotiation {
    // Read by the assistance server's thread, which serves while the assistance with its viewer runs
    // and applies input only while control is granted.
    std::atomic<int> state = 0;
    std::atomic<DWORD> address = 0;  // the peer, network order
    DWORD port = 0;

    Negotiation() = default;
    Negotiation(const Negotiation& other) : state(other.state.load()), address(other.address.load()), port(other.port) {}
    Negotiation& operator=(const Negotiation& other)
    {
        state = other.state.load();
        address = other.address.load();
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

class RemoteSessions {
public:
    virtual ~RemoteSessions() = default;

    // TRUE while the agreed assistance with that viewer runs, and while it may also send input: the
    // server's rights, read from its own thread.
    virtual BOOL AssistServing(DWORD viewer) const = 0;
    virtual BOOL AssistControlGranted(DWORD viewer) const = 0;
    // The ends of a session besides the peer's answers; each sets every state of it back to idle, so
    // that the next request of anyone is answered normally. The user's end of the assistance asked
    // (its server stops); the helper's end of its viewing from the chat window (the asker hears a
    // cancel, the viewer closes on its next tick); the viewer window closed (the asker hears it with a
    // cancel); the user's end of the voice chat with the peer (the peer hears it, the voice stops).
    virtual void EndAssist() = 0;
    virtual void EndViewing(const HostId& peer) = 0;
    virtual void OnViewerClosed(DWORD address) = 0;
    virtual void EndVoice(const HostId& peer) = 0;

    RemoteNegotiationStates m_states;
};
