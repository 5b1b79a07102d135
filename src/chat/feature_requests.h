#pragma once
// The one-to-one window's requests to its peer for a session of another kind: remote assistance,
// control within it, and a voice call. Each button checks the peer first (a plain IPMSG client is
// offered the program instead; a peer that switched the feature off, or the user's own machine, is
// refused with a notice). Assistance is asked for here, resent on a timer until answered, and cancelled
// when its button shows the cancel text that the engine's negotiation sets. A voice call is placed and
// hung up through the engine's voice calls, which resend it and set the voice button and notices as the
// call goes on. The states are the engine's, one of each for the whole program.
#include "net/chat_endpoint.h"
#include "platform/win_types.h"

#include <string>

class CMsgManager;
class CSettings;
class RemoteSessions;
class VoiceHandler;
struct BuddyRecord;

// The chat window's timer that resends the assistance request.
constexpr UINT_PTR kAssistRequestTimer = 0x113;

// What the requests need of their window.
class FeatureRequestWindow {
public:
    virtual ~FeatureRequestWindow() = default;
    virtual void FeatureNotice(const std::string& text) = 0;
    virtual std::string FeatureButtonCaption(RequestButton button) const = 0;
    virtual void SetFeatureButton(RequestButton button, const std::string& caption, BOOL enabled) = 0;
    virtual void StartFeatureTimer(UINT_PTR timer, UINT periodMs) = 0;
    virtual void StopFeatureTimer(UINT_PTR timer) = 0;
    // Offers the program's own executable with the text (the peer is a plain client).
    virtual void OfferProgram(const std::string& text) = 0;
    // The owner of the window's questions.
    virtual HWND FeatureOwner() const = 0;
};

struct FeatureRequestContext {
    RemoteSessions* remote = nullptr;
    CMsgManager* manager = nullptr;
    const CSettings* settings = nullptr;
    BuddyRecord* peer = nullptr;
    VoiceHandler* voice = nullptr;  // the engine's voice calls
};

class ChatFeatureRequests {
public:
    explicit ChatFeatureRequests(FeatureRequestWindow& window) : m_window(window) {}

    // The buttons "远程协助", "申请控制" and "语音对话".
    void OnRemoteAssist(const FeatureRequestContext& context);
    void OnRequestControl(const FeatureRequestContext& context);
    void OnVoiceChat(const FeatureRequestContext& context);
    // A tick of the assistance request's resend timer: resends while the request waits, gives up after
    // the settings' count.
    void OnResendTick(const FeatureRequestContext& context);
    // TRUE while the window's assistance can be cancelled (its button reads "取消协助"), while its voice
    // call can be hung up (the voice button reads "取消语聊"), and while either runs in the window.
    BOOL AssistCancellable() const;
    BOOL VoiceCancellable() const;
    BOOL SessionRuns() const;
    // The window is being closed: while its assistance or its voice call can be cancelled, the user is
    // asked whether to end it, and on yes it ends. FALSE when the user keeps the window.
    BOOL ConfirmClose(const FeatureRequestContext& context);

private:
    // The user ends the assistance the window asked for, or the viewing of the peer it helps: the peer
    // hears it, the buttons go back.
    void CancelAssist(const FeatureRequestContext& context);
    // TRUE while the engine's assistance runs with the window's peer.
    static BOOL AssistRunsWith(const FeatureRequestContext& context);
    // TRUE while the user views the window's peer's desktop as its helper.
    static BOOL ViewingWith(const FeatureRequestContext& context);
    // The user hangs up the window's voice call; nothing happens when the call runs with someone else.
    void HangUpVoice(const FeatureRequestContext& context);
    // The checks of the assistance button; FALSE when one of them ended the press.
    BOOL PeerMayBeAsked(const FeatureRequestContext& context);
    // TRUE when the voice call asked for or running is with the window's peer.
    static BOOL CallIsWith(const FeatureRequestContext& context);
    // A Yes/No question (caption "提示") owned by the window; TRUE on yes.
    BOOL UserAgrees(const char* question) const;
    // Asks whether to send the program to the plain client that cannot use a feature.
    void OfferProgramToPlainClient(const char* question, const char* text);
    void Send(const FeatureRequestContext& context, DWORD command);
    std::string PeerText(const FeatureRequestContext& context) const;

    FeatureRequestWindow& m_window;
    int m_assistResends = 0;
};
