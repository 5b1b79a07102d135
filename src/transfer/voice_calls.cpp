/*
 * Places and ends voice calls on top of two negotiation records, voiceRequest and voiceAccept in
 * m_engine.remote.m_states. Call checks the partner, opens voiceRequest, sends the request and
 * starts the resend timer; OnResendTick repeats it until the request changes state or the tries
 * run out. StartVoiceChat and StopVoiceChat end the resending and switch the media in m_chat.
 * State and Peer keep no copy of their own: they work out the answer from the records and m_chat
 * when asked.
 */
#include "transfer/voice_calls.h"

#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/buddy_list.h"
#include "net/chat_endpoint.h"
#include "net/engine_handlers.h"
#include "net/engine_port.h"
#include "net/host_display_text.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/remote_sessions.h"
#include "platform/sound_output.h"

#include <arpa/inet.h>

std::string VoiceCallRefusalText(VoiceCallRefusal refusal)
{
    switch (refusal) {
        case VoiceCallRefusal::kPlainClient: return "对方正在使用飞鸽传书(IPMSG),无法进行与您进行语音对话!";
        case VoiceCallRefusal::kBlocked: return "对方屏蔽了语音对话功能。";
        case VoiceCallRefusal::kSelf: return "您不能和自己进行语音对话。";
        case VoiceCallRefusal::kNoDevice: return kNoSoundDeviceNotice;
        case VoiceCallRefusal::kOtherCall: return "您已经和另外一个用户在进行语音对话.";
        default: return {};
    }
}

// The lambda binds to the states reached through m_engine while m_chat is being built, so m_engine
// must stay declared before m_chat.
CVoiceCalls::CVoiceCalls(VoiceCallsContext engine, VoiceDevices devices, VoicePorts ports)
    : m_engine(std::move(engine)),
      m_chat(
          [&states = m_engine.remote.m_states] {
              return states.voiceRequest.state != 0 || states.voiceAccept.state != 0;
          },
          std::move(devices), ports)
{
    QObject::connect(&m_resend, &QTimer::timeout, [this] { OnResendTick(); });
}

VoiceCallRefusal CVoiceCalls::Call(BuddyRecord* buddy)
{
    if (buddy == nullptr || m_engine.manager == nullptr) return VoiceCallRefusal::kNoPartner;
    if (buddy->extensionLevel == 0) return VoiceCallRefusal::kPlainClient;
    if ((buddy->status & kStatusRefusesVoice) != 0) return VoiceCallRefusal::kBlocked;
    // Only addresses are compared, so another port on this host is still a call to oneself;
    // without settings such a call is refused.
    const bool self = buddy->address == m_engine.local().address;
    if (self && (m_engine.settings == nullptr || !m_engine.settings->SelfTeleVoiceChat))
        return VoiceCallRefusal::kSelf;
    if (!HasSoundDevice()) return VoiceCallRefusal::kNoDevice;
    RemoteNegotiationStates& states = m_engine.remote.m_states;
    if (states.voiceRequest.state != 0 || states.voiceAccept.state != 0) return VoiceCallRefusal::kOtherCall;
    // The request is recorded before onCallShown runs, because the window reads State and Peer at
    // once.
    states.voiceRequest.Begin(kCommandVoiceRequest, *buddy);
    Send(*buddy, kCommandVoiceRequest);
    m_resent = 0;
    const int interval = m_engine.settings != nullptr ? m_engine.settings->RETRYMSEC_STR : 0;
    // The interval is never below 100 ms: missing settings or a value of 0 give 100, while 1500
    // stays 1500.
    m_resend.start(std::max(interval, 100));
    if (onCallShown) onCallShown();
    return VoiceCallRefusal::kNone;
}

void CVoiceCalls::HangUp()
{
    // The peer is copied out first, as the notice still needs it after the negotiation has ended.
    HostId peer{};
    if (!Peer(&peer)) return;
    m_engine.remote.EndVoice(peer);
    NoticeToChat(peer, "您取消了这次语音对话。");
}

VoiceCallState CVoiceCalls::State() const
{
    const RemoteNegotiationStates& states = m_engine.remote.m_states;
    if (states.voiceRequest.state == 0 && states.voiceAccept.state == 0) return VoiceCallState::kIdle;
    if (m_chat.Talking()) return VoiceCallState::kTalking;
    // What is left is an open negotiation without media; everything but an unconfirmed request
    // reads as ringing, an open voiceAccept alone included.
    return states.voiceRequest.state == kCommandVoiceRequest ? VoiceCallState::kCalling : VoiceCallState::kRinging;
}

bool CVoiceCalls::Peer(HostId* peer) const
{
    const RemoteNegotiationStates& states = m_engine.remote.m_states;
    // The accept record takes precedence when both are open. With neither open, *peer is left
    // untouched.
    const Negotiation& running = states.voiceAccept.state != 0 ? states.voiceAccept : states.voiceRequest;
    if (running.state == 0) return false;
    peer->address = running.address;
    peer->port = running.port;
    return true;
}

std::string CVoiceCalls::PeerName() const
{
    HostId peer{};
    if (!Peer(&peer)) return {};
    const BuddyRecord* buddy = m_engine.hosts.GetCount() != 0 ? m_engine.hosts.FindByAddress(&peer) : nullptr;
    if (buddy != nullptr && buddy->displayName[0] != '\0') return std::string(FixedFieldText(buddy->displayName));
    return FormatIpAddress(ntohl(peer.address));
}

BOOL CVoiceCalls::StartVoiceChat(const std::string& address)
{
    m_resend.stop();
    const BOOL started = m_chat.Start(address);
    if (started && onCallShown) onCallShown();
    return started;
}

void CVoiceCalls::StopVoiceChat()
{
    m_resend.stop();
    m_chat.Stop();
}

void CVoiceCalls::Send(const HostId& peer, DWORD command)
{
    if (m_engine.manager == nullptr) return;  // the engine's window is gone
    m_engine.manager->SendToAddr(peer.address, peer.port, command, "", nullptr, 0, 0);
}

void CVoiceCalls::OnResendTick()
{
    Negotiation& request = m_engine.remote.m_states.voiceRequest;
    if (request.state != kCommandVoiceRequest) {
        m_resend.stop();
        return;
    }
    HostId peer{};
    peer.address = request.address;
    peer.port = request.port;
    // As every request of the chat window: sent again while the count so far is at most the settings'.
    const int most = m_engine.settings != nullptr ? m_engine.settings->RETRYMAX_STR : 0;
    // The count is compared before it grows: with a limit of 2, three ticks resend and the fourth
    // gives up, which makes four sends with the one from Call. A limit of 0 still allows one
    // resend.
    if (m_resent++ > most) {
        m_resend.stop();
        const BuddyRecord* buddy =
            m_engine.hosts.GetCount() != 0 ? m_engine.hosts.FindByAddress(&peer) : nullptr;
        const std::string name = buddy != nullptr && m_engine.settings != nullptr
                                     ? FormatHostDisplayText(*m_engine.settings, *buddy)
                                     : PeerName();
        // Ended only after the name is taken, since PeerName reads the peer from the open record.
        request.End();
        NoticeToChat(peer, "给用户 " + name + " 发送语音对话请求失败！可能用户已下线,或网络原因!");
        return;
    }
    Send(peer, kCommandVoiceRequest);
}

void CVoiceCalls::NoticeToChat(const HostId& peer, const std::string& text)
{
    if (m_engine.hosts.GetCount() == 0) return;
    BuddyRecord* buddy = m_engine.hosts.FindByAddress(&peer);
    if (buddy == nullptr) return;
    ChatEndpoint* chat =
        m_engine.port().OpenChatWindow(buddy, ChatShowMode::kFindOnly, ChatCreateMode::kNone);
    if (chat == nullptr) return;
    chat->AddNoticeLine(text, FALSE, kNoticeLineColor);
    chat->SetRequestButton(RequestButton::kVoice, "语音对话", TRUE);
}
