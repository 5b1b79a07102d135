#pragma once
// The user's side of voice calls: placing a call to a buddy (the request, sent again until the peer
// confirms it or the resends run out), hanging up, and the state of the call that the call window
// shows. It is the engine's voice handler: the negotiation starts and stops the media through it.
#include "net/engine_handlers.h"
#include "transfer/companion_contexts.h"
#include "transfer/voice_chat.h"

#include <QTimer>

#include <functional>
#include <string>

struct BuddyRecord;
struct HostId;

enum class VoiceCallState { kIdle, kCalling, kRinging, kTalking };

// Why a call cannot be placed.
enum class VoiceCallRefusal {
    kNone,
    kNoPartner,
    kPlainClient,  // a plain IPMSG client cannot talk
    kBlocked,      // the partner blocks voice
    kSelf,         // calling this host while the settings forbid it
    kNoDevice,
    kOtherCall,    // a call is asked for or runs already
};
// The notice line that tells the user why; empty for kNone and kNoPartner.
std::string VoiceCallRefusalText(VoiceCallRefusal refusal);

class CVoiceCalls : public VoiceHandler {
public:
    // The shell registers it with the engine while it lives.
    CVoiceCalls(VoiceCallsContext engine, VoiceDevices devices, VoicePorts ports = {});
    CVoiceCalls(const CVoiceCalls&) = delete;
    CVoiceCalls& operator=(const CVoiceCalls&) = delete;

    // Asks the buddy to talk; kNone when the request went out.
    VoiceCallRefusal Call(BuddyRecord* buddy);
    std::string CallBuddy(BuddyRecord* buddy) override { return VoiceCallRefusalText(Call(buddy)); }
    void HangUp() override;

    VoiceCallState State() const;
    // The peer of the call asked for or running; false when there is none.
    bool Peer(HostId* peer) const;
    // The peer's name as the buddy list knows it, else its address.
    std::string PeerName() const;
    const CVoiceChat& Media() const { return m_chat; }

    // Runs when a call is placed and when one starts talking: the call window shows itself.
    std::function<void()> onCallShown;

    BOOL StartVoiceChat(const std::string& address) override;
    void StopVoiceChat() override;

private:
    void Send(const HostId& peer, DWORD command);
    void OnResendTick();
    // A notice line in the peer's chat window, when it is open, whose voice button then reads "语音对话".
    void NoticeToChat(const HostId& peer, const std::string& text);

    VoiceCallsContext m_engine;
    CVoiceChat m_chat;
    QTimer m_resend;
    int m_resent = 0;
};
