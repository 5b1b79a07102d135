#pragma once
// The one-to-one window's requests to its peer for a session of another kind: remote assistance,
// control within it, and a voice chat. Each button checks the peer first (a plain IPMSG client is
// offered the program instead; a peer that switched the feature off, or the user's own machine, is
// refused with a notice), sends the request, resends it on a timer until answered, and cancels it when
// its button shows the cancel text that the engine's negotiation sets. The states are the engine's,
// one of each for the whole program.
#include "net/chat_endpoint.h"
#include "platform/win_types.h"

#include <string>

class CMsgManager;
class CSettings;
class RemoteNegotiation;
struct BuddyRecord;

// Timers of the chat window that resend a request.
constexpr UINT_PTR kAssistRequestTimer = 0x113;
constexpr UINT_PTR kVoiceRequestTimer = 0x119;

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
    RemoteNegotiation* remote = nullptr;
    CMsgManager* manager = nullptr;
    const CSettings* settings = nullptr;
    const BuddyRecord* peer = nullptr;
};

class ChatFeatureRequests {
public:
    explicit ChatFeatureRequests(FeatureRequestWindow& window) : m_window(window) {}

    // The buttons "远程协助", "申请控制" and "语音对话".
    void OnRemoteAssist(const FeatureRequestContext& context);
    void OnRequestControl(const FeatureRequestContext& context);
    void OnVoiceChat(const FeatureRequestContext& context);
    // A tick of a resend timer: resends while the request waits, gives up after the settings' count.
    void OnResendTick(UINT_PTR timer, const FeatureRequestContext& context);
    // TRUE while the window's assistance can be cancelled (its button reads "取消协助"), and while that
    // or a voice call runs in the window (the voice button reads "取消语聊").
    BOOL AssistCancellable() const;
    BOOL SessionRuns() const;
    // The user ends the assistance the window asked for: the peer hears it, the buttons go back.
    void CancelAssist(const FeatureRequestContext& context);

private:
    // The checks common to the buttons; FALSE when one of them ended the press.
    BOOL PeerMayBeAsked(const FeatureRequestContext& context, BOOL voice);
    void Send(const FeatureRequestContext& context, DWORD command);
    std::string PeerText(const FeatureRequestContext& context) const;

    FeatureRequestWindow& m_window;
    int m_assistResends = 0;
    int m_voiceResends = 0;
};
