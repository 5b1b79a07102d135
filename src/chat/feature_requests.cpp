#include "chat/feature_requests.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/buddy_record.h"
#include "net/host_display_text.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/remote_negotiation.h"
#include "platform/message_box.h"
#include "platform/sound_output.h"

namespace {

const char* const kAssistCaption = "远程协助";
const char* const kCancelAssistCaption = "取消协助";
const char* const kControlCaption = "申请控制";
const char* const kCancelControlCaption = "取消控制";
const char* const kVoiceCaption = "语音对话";
const char* const kCancelVoiceCaption = "取消语聊";

}  // namespace

void ChatFeatureRequests::Send(const FeatureRequestContext& context, DWORD command)
{
    context.manager->SendTo(context.peer, command, "", nullptr, 0, 0);
}

std::string ChatFeatureRequests::PeerText(const FeatureRequestContext& context) const
{
    return context.settings != nullptr ? FormatHostDisplayText(*context.settings, *context.peer)
                                       : std::string(FixedFieldText(context.peer->displayName));
}

BOOL ChatFeatureRequests::PeerMayBeAsked(const FeatureRequestContext& context, BOOL voice)
{
    const BuddyRecord* peer = context.peer;
    if (peer == nullptr || context.remote == nullptr || context.manager == nullptr) return FALSE;
    if (peer->extensionLevel == 0) {
        const char* question = voice ? "对方正在使用飞鸽传书(IPMSG),无法进行与您进行语音对话! 您是否发送您的Tovik程序给对方？"
                                     : "对方正在使用飞鸽传书(IPMSG),无法进行协助连接! 您是否发送您的Tovik程序给对方？";
        if (MessageBox(m_window.FeatureOwner(), question, "提示", MB_YESNO | MB_ICONQUESTION) == IDYES)
            m_window.OfferProgram(voice ? "想与你进行语音对话，你目前版本不支持，这是Tovik，支持语音对话功能。"
                                        : "想请求你远程协助，你目前版本不支持，这是Tovik，支持远程协助功能。");
        return FALSE;
    }
    if ((peer->status & (voice ? kStatusRefusesVoice : kStatusRefusesAssistance)) != 0) {
        m_window.FeatureNotice(voice ? "对方屏蔽了语音对话功能。" : "对方屏蔽了远程协助功能。");
        return FALSE;
    }
    if (context.settings == nullptr) return FALSE;
    if (peer->address == context.manager->m_localAddress && context.settings->SelfTeleVoiceChat == 0) {
        m_window.FeatureNotice(voice ? "您不能和自己进行语音对话。" : "您不能和自己进行远程协助。");
        return FALSE;
    }
    if (voice && !HasSoundDevice()) {
        m_window.FeatureNotice("无语音设备!");
        return FALSE;
    }
    return TRUE;
}

void ChatFeatureRequests::OnRemoteAssist(const FeatureRequestContext& context)
{
    if (!PeerMayBeAsked(context, FALSE)) return;
    RemoteNegotiationStates& states = context.remote->m_states;
    if (states.assist.state == 0) {
        Send(context, kCommandAssistRequest);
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

BOOL ChatFeatureRequests::AssistCancellable() const
{
    return m_window.FeatureButtonCaption(RequestButton::kAssist) == kCancelAssistCaption;
}

BOOL ChatFeatureRequests::SessionRuns() const
{
    return AssistCancellable() || m_window.FeatureButtonCaption(RequestButton::kVoice) == kCancelVoiceCaption;
}

void ChatFeatureRequests::CancelAssist(const FeatureRequestContext& context)
{
    if (context.remote == nullptr || context.manager == nullptr || context.peer == nullptr) return;
    Send(context, kCommandAssistCancelled);
    context.remote->EndAssist();
    m_window.SetFeatureButton(RequestButton::kAssist, kAssistCaption, TRUE);
    m_window.SetFeatureButton(RequestButton::kControl, kControlCaption, FALSE);
    m_window.FeatureNotice("您取消了远程协助请求。");
}

void ChatFeatureRequests::OnRequestControl(const FeatureRequestContext& context)
{
    if (context.peer == nullptr || context.remote == nullptr || context.manager == nullptr) return;
    RemoteNegotiationStates& states = context.remote->m_states;
    // Control is offered only within the link that runs with this peer.
    if (!states.assist.IsWith(*context.peer) || states.assist.state != static_cast<int>(kCommandAssistAgreed)) return;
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
    if (!PeerMayBeAsked(context, TRUE)) return;
    RemoteNegotiationStates& states = context.remote->m_states;
    if (states.voiceRequest.state == 0 && states.voiceAccept.state == 0) {
        Send(context, kCommandVoiceRequest);
        states.voiceRequest.Begin(kCommandVoiceRequest, *context.peer);
        m_voiceResends = 0;
        m_window.StartFeatureTimer(kVoiceRequestTimer, context.settings->RETRYMSEC_STR);
        m_window.FeatureNotice("您请求了与对方进行语音对话,正等待对方同意,如果要取消,请点击上面的取消语聊按钮.");
    } else if (m_window.FeatureButtonCaption(RequestButton::kVoice) == kCancelVoiceCaption) {
        context.remote->EndVoice(*context.peer);
        m_window.SetFeatureButton(RequestButton::kVoice, kVoiceCaption, TRUE);
        m_window.FeatureNotice("您取消了这次语音对话。");
    } else {
        m_window.FeatureNotice("您已经和另外一个用户在进行语音对话.");
    }
}

void ChatFeatureRequests::OnResendTick(UINT_PTR timer, const FeatureRequestContext& context)
{
    const bool assist = timer == kAssistRequestTimer;
    int& resends = assist ? m_assistResends : m_voiceResends;
    Negotiation* request = nullptr;
    if (context.remote != nullptr) request = assist ? &context.remote->m_states.assist : &context.remote->m_states.voiceRequest;
    const DWORD command = assist ? kCommandAssistRequest : kCommandVoiceRequest;
    // The answer came, the user cancelled, or the request went to another peer: nothing to resend.
    if (request == nullptr || context.peer == nullptr || context.manager == nullptr || request->state != static_cast<int>(command) ||
        !request->IsWith(*context.peer)) {
        m_window.StopFeatureTimer(timer);
        resends = 0;
        return;
    }
    if (context.settings != nullptr && resends++ <= context.settings->RETRYMAX_STR) {
        Send(context, command);
        return;
    }
    m_window.StopFeatureTimer(timer);
    resends = 0;
    request->End();
    if (assist) context.remote->m_states.control.End();
    m_window.FeatureNotice("给用户 " + PeerText(context) +
                           (assist ? " 发送远程协助失败！可能用户已下线,或网络原因!"
                                   : " 发送语音对话请求失败！可能用户已下线,或网络原因!"));
}
