/*
 * Turns presses of the three session buttons into commands to the peer and changes to the shared
 * negotiation states. A press either starts a request or, when the button carries its cancel
 * caption, ends what runs. An assistance request starts a window timer whose ticks resend it until
 * the shared state shows that it no longer waits for this peer. The only state kept here is the
 * resend count; the rest is read anew from the context and the captions on each call.
 */
#include "chat/feature_requests.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/buddy_record.h"
#include "net/engine_handlers.h"
#include "net/host_display_text.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/remote_sessions.h"
#include "platform/message_box.h"

namespace {

const char* const kAssistCaption = "远程协助";
// The cancel captions double as state: they are compared with the button's text as a whole, so
// whoever sets a button must use exactly these bytes.
const char* const kCancelAssistCaption = "取消协助";
const char* const kControlCaption = "申请控制";
const char* const kCancelControlCaption = "取消控制";
const char* const kCancelVoiceCaption = "取消语聊";

}  // namespace

// Uses the manager and the peer unchecked; every caller has ruled out null first.
void ChatFeatureRequests::Send(const FeatureRequestContext& context, DWORD command)
{
    context.manager->SendTo(context.peer, command, "", nullptr, 0, 0);
}

std::string ChatFeatureRequests::PeerText(const FeatureRequestContext& context) const
{
    return context.settings != nullptr ? FormatHostDisplayText(*context.settings, *context.peer)
                                       : std::string(FixedFieldText(context.peer->displayName));
}

BOOL ChatFeatureRequests::UserAgrees(const char* question) const
{
    return MessageBox(m_window.FeatureOwner(), question, "提示", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ChatFeatureRequests::OfferProgramToPlainClient(const char* question, const char* text)
{
    if (UserAgrees(question)) m_window.OfferProgram(text);
}

// The order decides which notice the user sees. Missing pointers end the press silently, and
// missing settings do so only after the notices that can do without them. A TRUE result therefore
// guarantees the settings that the caller uses for the timer period. The user's own address passes
// only when SelfTeleVoiceChat is not 0.
BOOL ChatFeatureRequests::PeerMayBeAsked(const FeatureRequestContext& context)
{
    const BuddyRecord* peer = context.peer;
    if (peer == nullptr || context.remote == nullptr || context.manager == nullptr) return FALSE;
    if (peer->extensionLevel == 0) {
        OfferProgramToPlainClient("对方正在使用飞鸽传书(IPMSG),无法进行协助连接! 您是否发送您的Tovik程序给对方？",
                                  "想请求你远程协助，你目前版本不支持，这是Tovik，支持远程协助功能。");
        return FALSE;
    }
    if ((peer->status & kStatusRefusesAssistance) != 0) {
        m_window.FeatureNotice("对方屏蔽了远程协助功能。");
        return FALSE;
    }
    if (context.settings == nullptr) return FALSE;
    if (peer->address == context.manager->Identity().address && context.settings->SelfTeleVoiceChat == 0) {
        m_window.FeatureNotice("您不能和自己进行远程协助。");
        return FALSE;
    }
    return TRUE;
}

// Ending a viewing is tried before the peer checks, so a peer that has since begun to refuse
// assistance cannot keep the user from leaving it.
void ChatFeatureRequests::OnRemoteAssist(const FeatureRequestContext& context)
{
    // The helper ends the viewing of this peer from here as from the viewer's menu.
    if (AssistCancellable() && ViewingWith(context)) {
        CancelAssist(context);
        return;
    }
    if (!PeerMayBeAsked(context)) return;
    RemoteNegotiationStates& states = context.remote->m_states;
    // State 0 means the program's single assistance slot is free. When it is taken, the caption
    // tells whether this window can cancel or another user holds it.
    if (states.assist.state == 0) {
        Send(context, kCommandAssistRequest);
        // Begin records the command and the peer, the two things a timer tick compares before it
        // resends.
        states.assist.Begin(kCommandAssistRequest, *context.peer);
        m_assistResends = 0;
        m_window.StartFeatureTimer(kAssistRequestTimer, context.settings->RETRYMSEC_STR);
        m_window.FeatureNotice("您请求了对方远程协助,正等待对方同意,如果要取消,请点击上面的取消协助按钮.");
    } else if (AssistCancellable()) {
        CancelAssist(context);
    } else {
        m_window.FeatureNotice("您已经和另外一个用户在进行远程协助请求.");
    }
}

// Judged by this window's caption and not by the shared state, which cannot tell one window from
// another.
BOOL ChatFeatureRequests::AssistCancellable() const
{
    return m_window.FeatureButtonCaption(RequestButton::kAssist) == kCancelAssistCaption;
}

BOOL ChatFeatureRequests::SessionRuns() const
{
    return AssistCancellable() || VoiceCancellable();
}

BOOL ChatFeatureRequests::AssistRunsWith(const FeatureRequestContext& context)
{
    return context.remote != nullptr && context.peer != nullptr && context.remote->m_states.assist.IsWith(*context.peer);
}

BOOL ChatFeatureRequests::ViewingWith(const FeatureRequestContext& context)
{
    return context.remote != nullptr && context.peer != nullptr && context.remote->m_states.viewer.IsWith(*context.peer);
}

void ChatFeatureRequests::CancelAssist(const FeatureRequestContext& context)
{
    if (context.remote == nullptr || context.manager == nullptr || context.peer == nullptr) return;
    // Both buttons are reset before anything is checked about the session, so a leftover cancel
    // button goes back even when there is nothing to end.
    m_window.SetFeatureButton(RequestButton::kAssist, kAssistCaption, TRUE);
    m_window.SetFeatureButton(RequestButton::kControl, kControlCaption, FALSE);
    if (ViewingWith(context)) {
        context.remote->EndViewing(*context.peer);
        m_window.FeatureNotice("您结束了远程协助，远程协助窗口随之关闭。");
        return;
    }
    // A button left from an assistance that the other side ended, or one that runs with someone
    // else, ends nothing and was not the user's cancel.
    if (!AssistRunsWith(context)) return;
    // A session that runs is ended; a request not yet connected is only withdrawn.
    const bool running = context.remote->m_states.assist.state == static_cast<int>(kCommandAssistAgreed);
    // The state was read into running before these calls, so that the notice tells of the session
    // as it was before EndAssist.
    Send(context, kCommandAssistCancelled);
    context.remote->EndAssist();
    m_window.FeatureNotice(running ? "您结束了远程协助，对方已不能再观看您的桌面。" : "您取消了远程协助请求。");
}

void ChatFeatureRequests::OnRequestControl(const FeatureRequestContext& context)
{
    if (context.peer == nullptr || context.remote == nullptr || context.manager == nullptr) return;
    RemoteNegotiationStates& states = context.remote->m_states;
    // Control is offered only within the link that runs with this peer.
    if (!states.assist.IsWith(*context.peer) || states.assist.state != static_cast<int>(kCommandAssistAgreed)) return;
    // With an offer already pending, a press withdraws it only if the button shows the cancel
    // caption; otherwise it does nothing.
    if (states.control.state == 0) {
        Send(context, kCommandControlOffer);
        states.control.Begin(kCommandControlOffer, *context.peer);
        m_window.FeatureNotice("您请求了对方远程控制,正等待对方同意,如果要取消,请点击上面的取消控制按钮.");
    } else if (m_window.FeatureButtonCaption(RequestButton::kControl) == kCancelControlCaption) {
        Send(context, kCommandControlWithdrawn);
        states.control.End();
        m_window.SetFeatureButton(RequestButton::kControl, kControlCaption, TRUE);
        m_window.FeatureNotice("您取消了远程控制请求。");
    }
}

void ChatFeatureRequests::OnVoiceChat(const FeatureRequestContext& context)
{
    if (context.peer == nullptr || context.voice == nullptr) return;
    if (context.peer->extensionLevel == 0) {
        OfferProgramToPlainClient("对方正在使用飞鸽传书(IPMSG),无法进行与您进行语音对话! 您是否发送您的Tovik程序给对方？",
                                  "想与你进行语音对话，你目前版本不支持，这是Tovik，支持语音对话功能。");
        return;
    }
    // Both conditions are needed: a cancel caption while the call is with someone else goes on to
    // CallBuddy instead of hanging up.
    if (VoiceCancellable() && CallIsWith(context)) {
        HangUpVoice(context);
        return;
    }
    // The voice calls check the peer and the device, send the request and resend it until answered.
    const std::string refusal = context.voice->CallBuddy(context.peer);
    m_window.FeatureNotice(refusal.empty()
                               ? "您请求了与对方进行语音对话,正等待对方同意,如果要取消,请点击上面的取消语聊按钮."
                               : refusal);
}

BOOL ChatFeatureRequests::VoiceCancellable() const
{
    return m_window.FeatureButtonCaption(RequestButton::kVoice) == kCancelVoiceCaption;
}

// Outgoing and accepted calls are kept in separate states, so a match in either one counts.
BOOL ChatFeatureRequests::CallIsWith(const FeatureRequestContext& context)
{
    if (context.peer == nullptr || context.remote == nullptr) return FALSE;
    const RemoteNegotiationStates& states = context.remote->m_states;
    return states.voiceRequest.IsWith(*context.peer) || states.voiceAccept.IsWith(*context.peer);
}

void ChatFeatureRequests::HangUpVoice(const FeatureRequestContext& context)
{
    // The voice calls tell the peer, stop the sound and put the notice and the button back in this window.
    if (context.voice != nullptr && CallIsWith(context)) context.voice->HangUp();
}

BOOL ChatFeatureRequests::ConfirmClose(const FeatureRequestContext& context)
{
    if (AssistCancellable()) {
        // The question appears only if the session is with this window's peer; otherwise
        // CancelAssist just puts the buttons back.
        if ((AssistRunsWith(context) || ViewingWith(context)) &&
            !UserAgrees("您现在正和对方在进行远程协助,您是否关闭此窗口?点击是将退出远程协助."))
            return FALSE;
        CancelAssist(context);
    }
    if (VoiceCancellable()) {
        // Assistance has been dealt with by now, so a no here keeps the window open but does not
        // bring an assistance ended above back.
        if (!UserAgrees("您现在正和对方在进行语音对话,您是否关闭此窗口?点击是将退出语音对话.")) return FALSE;
        HangUpVoice(context);
    }
    return TRUE;
}

void ChatFeatureRequests::OnResendTick(const FeatureRequestContext& context)
{
    Negotiation* request = context.remote != nullptr ? &context.remote->m_states.assist : nullptr;
    // The answer came, the user cancelled, or the request went to another peer: nothing to resend.
    if (request == nullptr || context.peer == nullptr || context.manager == nullptr ||
        request->state != static_cast<int>(kCommandAssistRequest) || !request->IsWith(*context.peer)) {
        m_window.StopFeatureTimer(kAssistRequestTimer);
        m_assistResends = 0;
        return;
    }
    // The count is compared before it is raised. With RETRYMAX_STR at 3, the values 0 to 3 pass,
    // giving four resends, and the fifth tick gives up. Without settings the first tick gives up.
    if (context.settings != nullptr && m_assistResends++ <= context.settings->RETRYMAX_STR) {
        Send(context, kCommandAssistRequest);
        return;
    }
    m_window.StopFeatureTimer(kAssistRequestTimer);
    m_assistResends = 0;
    // Giving up clears the control state along with the assistance, as control exists only within
    // it. No command goes to the peer.
    request->End();
    context.remote->m_states.control.End();
    m_window.FeatureNotice("给用户 " + PeerText(context) + " 发送远程协助失败！可能用户已下线,或网络原因!");
}
