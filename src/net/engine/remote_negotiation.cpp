/*
 * Carries the request-and-answer exchanges for remote assistance, remote control and voice calls
 * with other hosts. OnRequest passes an incoming command to its handler, which checks the sender
 * against the negotiation held in m_states, moves that state on, answers the peer and updates the
 * chat window. A step that needs the user goes through Ask and is finished later by the matching
 * Answered method. Other packets may arrive in between, so those methods find the chat again from
 * the peer's address and port. EndAssist and EndViewer withdraw open questions while the state
 * still names the peer, and clear it afterwards.
 */
#include "net/engine/remote_negotiation.h"

#include "common/ip_address_text.h"
#include "common/string_helpers.h"
#include "net/buddy_list.h"
#include "net/chat_endpoint.h"
#include "net/engine_handlers.h"
#include "net/engine_port.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/sound_output.h"

#include <arpa/inet.h>

namespace {

// No message sent here carries these three values: OnAssistConfirmed hands them to the viewer as
// fixed settings.
constexpr int kAssistPort = 2426;
constexpr int kViewerColourDepth = 24;
constexpr int kViewerInterval = 1000;

// How a running assistance ended, as the assisted user reads it: the helper left (its cancel or its
// viewer's word on the link, whichever comes first), or the link broke without a word.
const char* const kHelperEnded = "对方结束了远程协助，已不能再观看您的桌面。需要时可再点击远程协助按钮请求。";
const char* const kLinkBroke =
    "远程协助的连接中断了(网络问题，或对方的程序已退出)，对方已不能再观看您的桌面。需要时可再点击远程协助按钮请求。";

// Gives name(host)(IP:address). The record holds the address in network byte order, so it is
// converted before formatting.
std::string PeerText(const BuddyRecord& buddy)
{
    return std::string(FixedFieldText(buddy.displayName)) + "(" + std::string(FixedFieldText(buddy.hostName)) +
           ")(IP:" + FormatIpAddress(ntohl(buddy.address)) + ")";
}

// Only address and port identify a peer in this class; IsAskingAbout compares the same two.
HostId PeerOf(const Negotiation& session)
{
    HostId peer{};
    peer.address = session.address;
    peer.port = session.port;
    return peer;
}

// Accepts a null chat, so a lookup result can be passed straight in. A peer without a window loses
// the notice, but the state change around the call still takes place.
void Notice(ChatEndpoint* chat, const char* text)
{
    if (chat != nullptr) chat->AddNoticeLine(text, FALSE, kNoticeLineColor);
}

void SetButton(ChatEndpoint* chat, RequestButton button, const char* caption, BOOL enabled = TRUE)
{
    if (chat != nullptr) chat->SetRequestButton(button, caption, enabled);
}

}  // namespace

// The callbacks of open questions capture this object, so the questions must not outlive it. No
// peer is told here; EndAll does that.
RemoteNegotiation::~RemoteNegotiation()
{
    for (OpenQuestion& question : m_questions) {
        if (question.id != 0) WithdrawQuestion(question.id);
    }
}

// These are the commands whose handlers can reach Ask, and OnRequest counts only these against the
// rate limit. A new command that opens a question has to be added here, or it will not be limited.
BOOL RemoteNegotiation::AsksTheUser(DWORD command)
{
    switch (command) {
        case kCommandAssistRequest:
        case kCommandAssistAgreed:
        case kCommandControlOffer:
        case kCommandControlAgreed:
        case kCommandVoiceRequest:
            return TRUE;
        default:
            return FALSE;
    }
}

void RemoteNegotiation::OnRequest(const MsgPacket* packet)
{
    // Handlers reached from here can count on a manager: Answer uses the pointer without a test of
    // its own.
    if (packet == nullptr || m_engine.manager == nullptr) return;
    const MsgPacket& p = *packet;
    // The command word also carries option flags, which would make the comparisons below fail if
    // they were not masked off.
    const DWORD command = p.command & kCommandMask;
    // A host that keeps asking is not heard beyond its first few requests in a period.
    if (AsksTheUser(command) && !m_questionRate.Allow(p.address, GetTickCount())) return;
    switch (command) {
        case kCommandAssistRequest: return OnAssistRequest(p);
        case kCommandAssistConfirmed: return OnAssistConfirmed(p);
        case kCommandAssistCancelled: return OnAssistCancelled(p);
        case kCommandAssistDelivered: return OnAssistDelivered(p);
        case kCommandAssistBusy: return OnAssistBusyOrRefused(p, "对方正在远程协助中，请稍候重试！");
        case kCommandAssistAgreed: return OnAssistAgreed(p);
        case kCommandAssistRefused: return OnAssistBusyOrRefused(p, "对方谢绝了您的远程协助请求.");
        case kCommandControlOffer: return OnControlOffer(p);
        case kCommandControlDelivered: return OnControlDelivered(p);
        case kCommandControlAgreed: return OnControlAgreed(p);
        case kCommandControlRefused:
            if (m_states.control.IsWith(p)) Notice(ShownChat(p), "对方谢绝了您的远程控制请求.");
            return;
        case kCommandControlGranted: return OnControlGranted(p, TRUE);
        case kCommandControlWithdrawn: return OnControlGranted(p, FALSE);
        case kCommandVoiceRequest: return OnVoiceRequest(p);
        case kCommandVoiceNoLongerWaits: return OnVoiceNoLongerWaits(p);
        case kCommandVoiceDelivered: return OnVoiceDelivered(p);
        case kCommandVoiceAccepted: return OnVoiceAccepted(p);
        case kCommandVoiceRefused: return OnVoiceDeclined(p, "对方谢绝了您的语音对话请求.");
        case kCommandVoiceBusy: return OnVoiceDeclined(p, "对方正在语音聊天中，请稍候重试！");
        case kCommandVoiceNoDevice: return OnVoiceDeclined(p, "对方无语音设备！");
        // Ending a call and giving up an unanswered one share a handler, which tells them apart by
        // whether the question is still open.
        case kCommandVoiceEnded:
        case kCommandVoiceCancelled: return OnVoiceEnded(p);
        default: return;
    }
}

void RemoteNegotiation::Answer(const HostId& peer, DWORD command)
{
    m_engine.manager->SendToAddr(peer.address, peer.port, command, "", nullptr, 0, 0);
}

// Null when the host list has no entry for the peer. The record is looked up afresh at each step
// and not kept while a question is open, since the list may change meanwhile.
BuddyRecord* RemoteNegotiation::Sender(const HostId& peer) const
{
    if (m_engine.hosts.GetCount() == 0) return nullptr;
    return m_engine.hosts.FindByAddress(&peer);
}

// Shows an existing window but creates none, so null means either an unlisted host or no chat with
// it. FoundChat makes the same lookup without asking for the window to be shown.
ChatEndpoint* RemoteNegotiation::ShownChat(const HostId& peer)
{
    BuddyRecord* buddy = Sender(peer);
    if (buddy == nullptr) return nullptr;
    return m_engine.port().OpenChatWindow(buddy, ChatShowMode::kShow, ChatCreateMode::kNone);
}

// Tells the peer at once whether its request found a window to be asked in. On null the refusal
// has already gone out and no state has been set, so the callers just return.
ChatEndpoint* RemoteNegotiation::ChatToAskIn(const HostId& peer, DWORD delivered, DWORD refused)
{
    ChatEndpoint* chat = ShownChat(peer);
    Answer(peer, chat != nullptr ? delivered : refused);
    return chat;
}

ChatEndpoint* RemoteNegotiation::FoundChat(const HostId& peer)
{
    BuddyRecord* buddy = Sender(peer);
    if (buddy == nullptr) return nullptr;
    return m_engine.port().OpenChatWindow(buddy, ChatShowMode::kFindOnly, ChatCreateMode::kNone);
}

// May create a window, unlike the two lookups above, so that a cancel or a control offer can still
// be reported after the chat was closed. An unlisted host still gives null.
ChatEndpoint* RemoteNegotiation::FoundOrMadeChat(const HostId& peer)
{
    BuddyRecord* buddy = Sender(peer);
    if (buddy == nullptr) return nullptr;
    return m_engine.port().OpenChatWindow(buddy, ChatShowMode::kFindOnly, ChatCreateMode::kShown);
}

// An id of 0 marks an empty slot. The port counts too: the same address with another port is
// another peer.
BOOL RemoteNegotiation::IsAskingAbout(QuestionKind kind, const HostId& peer) const
{
    const OpenQuestion& question = Question(kind);
    return question.id != 0 && question.peer.address == peer.address && question.peer.port == peer.port;
}

// TRUE means the question was still unanswered. OnAssistCancelled and OnVoiceEnded use this to
// recognise a request that was given up before the user replied.
BOOL RemoteNegotiation::Withdraw(QuestionKind kind, const HostId& peer)
{
    if (!IsAskingAbout(kind, peer)) return FALSE;
    WithdrawQuestion(Question(kind).id);
    // With the old id left in place, IsAskingAbout would go on reporting a question that is no
    // longer on screen, and a new request from this peer would be taken for a repetition.
    Question(kind) = OpenQuestion();
    return TRUE;
}

// Opens a yes/no question and leaves the rest of the step to answered. There is one slot per kind,
// so a new question displaces an older one of its kind. The callback holds its own copy of peer,
// because the packet it was taken from may be gone when the user replies.
void RemoteNegotiation::Ask(QuestionKind kind, const HostId& peer, HWND owner, const char* question,
                            const char* caption, Answered answered)
{
    const BuddyRecord* buddy = Sender(peer);
    // For an unlisted host nothing is asked, and answered never runs.
    if (buddy == nullptr) return;
    // A question of the kind left over from an earlier session is no longer asked.
    OpenQuestion& open = Question(kind);
    // The slot needs no reset here, as its peer and id are both overwritten below.
    if (open.id != 0) WithdrawQuestion(open.id);
    open.peer = peer;
    const std::string text = PeerText(*buddy);
    // The answer always comes from the event loop, after this call has returned.
    open.id = AskQuestion(owner, text + "\r\n" + question, std::string(caption) + text, MB_YESNO | MB_ICONQUESTION,
                          [this, kind, peer, answered = std::move(answered)](int answer) {
                              // Emptied first, so that whatever answered calls sees this question
                              // as closed. A result other than IDYES, below, counts as a no.
                              Question(kind) = OpenQuestion();
                              answered(peer, answer == IDYES);
                          });
}

// Returns the window to its idle look: assistance can be requested again, while the control button
// stays disabled until OnAssistAgreedAnswered starts a session.
void RemoteNegotiation::ResetAssistButtons(ChatEndpoint* chat)
{
    SetButton(chat, RequestButton::kAssist, "远程协助");
    SetButton(chat, RequestButton::kControl, "申请控制", FALSE);
    if (chat != nullptr) chat->ShowRemoteProgress(FALSE);
}

// Viewing side of assistance.

void RemoteNegotiation::OnAssistRequest(const MsgPacket& packet)
{
    RemoteNegotiationStates& s = m_states;
    // The peer asked already: its request arrived again, its question stays the one open.
    if (IsAskingAbout(QuestionKind::kAssistRequest, packet)) {
        Answer(packet, kCommandAssistDelivered);
        return;
    }
    // On a request from this machine's own address, asker and helper may share one m_states. The
    // asker's own assist entry would then make the helper look busy, so the session test is
    // skipped.
    const BOOL local = packet.address == m_engine.manager->m_localAddress;
    // One question of this kind is open at a time, whoever asks. A second peer is told busy here;
    // going on to Ask would replace the first peer's question.
    if (IsAsking(QuestionKind::kAssistRequest) || (!local && (s.viewer.state != 0 || s.assist.state != 0))) {
        Answer(packet, kCommandAssistBusy);
        return;
    }
    ChatEndpoint* chat = ChatToAskIn(packet, kCommandAssistDelivered, kCommandAssistRefused);
    if (chat == nullptr) return;
    Ask(QuestionKind::kAssistRequest, packet, chat->EndpointWindow(), "请求您远程协助,接受请点击是，谢绝请点击否。",
        "远程协助请求:", [this](const HostId& peer, BOOL yes) { OnAssistRequestAnswered(peer, yes); });
}

// A yes is only the middle of the exchange. The viewer state starts at kCommandAssistAgreed, and
// nothing opens until the asker confirms and OnAssistConfirmed finds that state.
void RemoteNegotiation::OnAssistRequestAnswered(const HostId& peer, BOOL yes)
{
    ChatEndpoint* chat = FoundChat(peer);
    if (yes) {
        Answer(peer, kCommandAssistAgreed);
        m_states.viewer.Begin(kCommandAssistAgreed, peer);
        Notice(chat, "您同意了对方协助请求，等待对方再次同意...");
    } else {
        Answer(peer, kCommandAssistRefused);
        m_states.viewer.End();
        Notice(chat, "您谢绝了对方协助请求。");
    }
}

void RemoteNegotiation::OnAssistConfirmed(const MsgPacket& packet)
{
    Negotiation& viewer = m_states.viewer;
    // Only the peer that was told yes gets a viewer, and only once: the state moves to
    // kCommandAssistConfirmed below, so a repeated confirmation stops here.
    if (viewer.state != kCommandAssistAgreed || !viewer.IsWith(packet)) return;
    const BuddyRecord* buddy = Sender(packet);
    if (buddy == nullptr) return;
    const std::string title = "与 " + std::string(FixedFieldText(buddy->displayName)) + "(" +
                              std::string(FixedFieldText(buddy->hostName)) +
                              ")(IP:" + FormatIpAddress(ntohl(buddy->address)) + ") 远程协助中";
    m_engine.port().OpenRemoteViewer(title, packet.address, kAssistPort, kViewerColourDepth, kViewerInterval);
    viewer.state = kCommandAssistConfirmed;
    // The helper's chat shows the session running and can end it, as the viewer's menu can.
    ChatEndpoint* chat = FoundChat(packet);
    SetButton(chat, RequestButton::kAssist, "取消协助");
    Notice(chat, "对方接受了连接，远程协助开始了：对方的桌面显示在远程协助窗口中，要结束请点击上面的取消协助按钮。");
}

void RemoteNegotiation::OnAssistCancelled(const MsgPacket& packet)
{
    // The asker gave up before the user answered: its question goes.
    if (Withdraw(QuestionKind::kAssistRequest, packet)) {
        Notice(FoundChat(packet), "对方取消了这次远程协助请求。");
        return;
    }
    // The helper ended the assistance it gave: the server stops.
    if (m_states.assist.IsWith(packet)) {
        // Read before EndAssist clears the state. The two sides mark a running session
        // differently: here, on the assisted side, it is kCommandAssistAgreed, set by
        // OnAssistAgreedAnswered. On the viewing side that same value still means waiting for
        // confirmation, and running is kCommandAssistConfirmed.
        const bool running = m_states.assist.state == static_cast<int>(kCommandAssistAgreed);
        ChatEndpoint* chat = FoundOrMadeChat(packet);
        EndAssist();
        ResetAssistButtons(chat);
        Notice(chat, running ? kHelperEnded : "对方取消了这次远程协助请求。");
        return;
    }
    // Only the peer of the assistance may end it; anyone else's cancel changes nothing.
    if (!m_states.viewer.IsWith(packet)) return;
    const bool viewing = m_states.viewer.state == static_cast<int>(kCommandAssistConfirmed);
    ChatEndpoint* chat = FoundOrMadeChat(packet);
    SetButton(chat, RequestButton::kAssist, "远程协助");
    Notice(chat, viewing ? "对方结束了远程协助，远程协助窗口随之关闭。" : "对方取消了这次远程协助请求。");
    EndViewer();
}

// Ends the viewing from this side. The peer is told while the session still names it; for a host
// that is not being viewed, nothing is sent or changed.
void RemoteNegotiation::EndViewing(const HostId& peer)
{
    if (!m_states.viewer.IsWith(peer)) return;
    Answer(peer, kCommandAssistCancelled);
    EndViewer();
}

void RemoteNegotiation::EndViewer()
{
    // Taken before End, because the control question is found by the peer's address and port.
    const HostId peer = PeerOf(m_states.viewer);
    Withdraw(QuestionKind::kControlOffer, peer);
    m_states.viewer.End();
    // Consent to control belongs to one assistance. Left set, it would let OnControlGranted accept
    // a grant in the next session without the user having been asked.
    m_states.controlAgreed = FALSE;
}

void RemoteNegotiation::EndAssist()
{
    // However the assistance ends, its questions are no longer asked and its window stops showing it
    // running.
    if (m_states.assist.state != 0) {
        const HostId peer = PeerOf(m_states.assist);
        Withdraw(QuestionKind::kAssistAgreed, peer);
        Withdraw(QuestionKind::kControlAgreed, peer);
    }
    // AssistChat finds the window through m_states.assist and returns null for a state of 0, so
    // this has to come before End.
    if (ChatEndpoint* chat = AssistChat()) chat->ShowRemoteProgress(FALSE);
    m_states.assist.End();
    m_states.control.End();
    // Stopped after the states are cleared: a status or link report that still arrives then fails
    // AssistServing and is dropped.
    m_engine.assistServer().StopAssistServer();
}

// Also runs when the peer ended the session first. The state is then already 0, so no cancel is
// sent back, but the button and the notice still follow.
void RemoteNegotiation::OnViewerClosed(DWORD address)
{
    Negotiation& viewer = m_states.viewer;
    // A viewer of an earlier session that ends late leaves the session now running alone.
    if (viewer.state != 0 && viewer.address != address) return;
    if (viewer.state != 0) {
        // The asker's server may never have seen a connection: the cancel frees it all the same.
        Answer(PeerOf(viewer), kCommandAssistCancelled);
        EndViewer();
    }
    // The viewer reports an address without a port, so the host is looked up by address alone.
    BuddyRecord* buddy = m_engine.hosts.GetCount() != 0 ? m_engine.hosts.FindFirstAt(address) : nullptr;
    if (buddy == nullptr) return;
    ChatEndpoint* chat = m_engine.port().OpenChatWindow(buddy, ChatShowMode::kShow, ChatCreateMode::kNone);
    SetButton(chat, RequestButton::kAssist, "远程协助");
    Notice(chat, "退出远程协助.");
}

// Calling and being called share one voice engine, so both states end together. The peer is not
// told; a caller that wants that answers first, as EndVoice does.
void RemoteNegotiation::EndVoiceStates()
{
    m_engine.voice().StopVoiceChat();
    m_states.voiceRequest.End();
    m_states.voiceAccept.End();
}

void RemoteNegotiation::EndVoice(const HostId& peer)
{
    if (m_states.voiceRequest.IsWith(peer) || m_states.voiceAccept.IsWith(peer)) Answer(peer, kCommandVoiceEnded);
    EndVoiceStates();
}

void RemoteNegotiation::OnPeerLeft(const HostId& peer)
{
    // Running up to kCount covers a new question kind as well, provided it is added before that
    // value.
    for (int kind = 0; kind < static_cast<int>(QuestionKind::kCount); ++kind)
        Withdraw(static_cast<QuestionKind>(kind), peer);
    // Nothing is sent to the peer in what follows, as it has gone. The sessions are tested one by
    // one because the same host may be helper, assisted user and caller at once.
    if (m_states.assist.IsWith(peer)) {
        ChatEndpoint* chat = FoundChat(peer);
        EndAssist();
        ResetAssistButtons(chat);
        Notice(chat, "对方已下线，远程协助结束了。对方上线后可再点击远程协助按钮请求。");
    }
    if (m_states.viewer.IsWith(peer)) {
        ChatEndpoint* chat = FoundChat(peer);
        SetButton(chat, RequestButton::kAssist, "远程协助");
        if (m_states.viewer.state == static_cast<int>(kCommandAssistConfirmed))
            Notice(chat, "对方已下线，远程协助结束了，远程协助窗口随之关闭。");
        EndViewer();
    }
    if (m_states.voiceRequest.IsWith(peer) || m_states.voiceAccept.IsWith(peer)) {
        SetButton(FoundChat(peer), RequestButton::kVoice, "语音对话");
        EndVoiceStates();
    }
}

// The order matters: peers are told while the states still name them, then the questions go, and
// the states end last. Without a manager nothing can be sent, but the local side is still taken
// down.
void RemoteNegotiation::EndAll()
{
    const RemoteNegotiationStates& s = m_states;
    if (m_engine.manager != nullptr) {
        for (const Negotiation* session : {&s.assist, &s.viewer})
            if (session->state != 0) Answer(PeerOf(*session), kCommandAssistCancelled);
        for (const Negotiation* call : {&s.voiceRequest, &s.voiceAccept})
            if (call->state != 0) Answer(PeerOf(*call), kCommandVoiceEnded);
    }
    for (OpenQuestion& question : m_questions) {
        if (question.id != 0) WithdrawQuestion(question.id);
        question = OpenQuestion();
    }
    EndAssist();
    EndViewer();
    EndVoiceStates();
}

// Asking side of assistance.

void RemoteNegotiation::OnAssistDelivered(const MsgPacket& packet)
{
    if (!m_states.assist.IsWith(packet)) return;
    m_states.assist.state = kCommandAssistDelivered;
    SetButton(FoundChat(packet), RequestButton::kAssist, "取消协助");
}

// Busy and refused end the request alike and differ only in the notice. An answer from a host that
// was not asked is ignored, so it cannot end a request made to someone else.
void RemoteNegotiation::OnAssistBusyOrRefused(const MsgPacket& packet, const char* notice)
{
    if (!m_states.assist.IsWith(packet)) return;
    m_states.assist.End();
    m_states.control.End();
    ChatEndpoint* chat = ShownChat(packet);
    Notice(chat, notice);
    ResetAssistButtons(chat);
}

void RemoteNegotiation::OnAssistAgreed(const MsgPacket& packet)
{
    Negotiation& assist = m_states.assist;
    if (!assist.IsWith(packet)) {
        // The request was given up before the agreement came. The helper is waiting for a
        // confirmation by now, and this cancel makes its OnAssistCancelled end that wait.
        Answer(packet, kCommandAssistCancelled);
        return;
    }
    if (IsAskingAbout(QuestionKind::kAssistAgreed, packet)) return;  // its question is open already
    ChatEndpoint* chat = ShownChat(packet);
    if (chat == nullptr) return;
    Ask(QuestionKind::kAssistAgreed, packet, chat->EndpointWindow(),
        "已同意您的远程协助,点击是接受建立远程协助连接，谢绝请点击否。", "同意远程协助:",
        [this](const HostId& peer, BOOL yes) { OnAssistAgreedAnswered(peer, yes); });
}

void RemoteNegotiation::OnAssistAgreedAnswered(const HostId& peer, BOOL yes)
{
    Negotiation& assist = m_states.assist;
    // A yes counts only while the request it answers still runs (a refusal may have come meanwhile):
    // otherwise nothing starts and the window's buttons are back at the start.
    const BOOL requested = assist.IsWith(peer);
    if (!yes || !requested) {
        Answer(peer, kCommandAssistCancelled);
        ResetAssistButtons(FoundChat(peer));
        // When assist has passed to another peer in the meantime, a late answer about the old one
        // must leave the new negotiation standing.
        if (requested) {
            assist.End();
            m_states.control.End();
        }
        return;
    }
    ChatEndpoint* chat = ShownChat(peer);
    if (chat == nullptr) return;
    // The server starts before the confirmation goes out, because the helper opens its viewer as
    // soon as kCommandAssistConfirmed arrives.
    m_engine.assistServer().StartAssistServer(peer.address);
    Answer(peer, kCommandAssistConfirmed);
    SetButton(chat, RequestButton::kAssist, "取消协助");
    SetButton(chat, RequestButton::kControl, "申请控制");
    assist.state = kCommandAssistAgreed;
    chat->ShowRemoteProgress(TRUE);
}

// Goes by address alone, since callers pass no port. It is TRUE for every state but 0, so also
// while the request is still being negotiated.
BOOL RemoteNegotiation::AssistServing(DWORD viewer) const
{
    return m_states.assist.state != 0 && m_states.assist.address == viewer;
}

// An offer or its delivery is not enough: the state must have reached kCommandControlGranted,
// which is set only after the user's yes in OnControlAgreedAnswered.
BOOL RemoteNegotiation::AssistControlGranted(DWORD viewer) const
{
    return AssistServing(viewer) && m_states.control.state == kCommandControlGranted;
}

ChatEndpoint* RemoteNegotiation::AssistChat()
{
    const Negotiation& assist = m_states.assist;
    if (assist.state == 0 || m_engine.hosts.GetCount() == 0) return nullptr;
    const HostId peer = PeerOf(assist);
    BuddyRecord* buddy = m_engine.hosts.FindByAddress(&peer);
    return buddy != nullptr ? m_engine.port().OpenChatWindow(buddy, ChatShowMode::kFindOnly, ChatCreateMode::kNone)
                            : nullptr;
}

void RemoteNegotiation::OnAssistStatus(const char* text, DWORD viewer)
{
    if (text != nullptr && AssistServing(viewer)) Notice(AssistChat(), text);
}

void RemoteNegotiation::OnAssistLinkEnded(DWORD viewer, BOOL viewerLeft)
{
    // If the helper's cancel was handled first, the assistance has already ended and this returns,
    // so the user does not read about the same ending twice.
    if (!AssistServing(viewer)) return;
    // Fetched before EndAssist, after which AssistChat can no longer tell whose window it was.
    ChatEndpoint* chat = AssistChat();
    EndAssist();
    ResetAssistButtons(chat);
    Notice(chat, viewerLeft ? kHelperEnded : kLinkBroke);
}

// Control: the asker offers the viewer to take control.

void RemoteNegotiation::OnControlOffer(const MsgPacket& packet)
{
    if (!m_states.viewer.IsWith(packet)) return;
    ChatEndpoint* chat = FoundOrMadeChat(packet);
    if (chat == nullptr) return;
    // Sent ahead of the open-question test, so a repeated offer is acknowledged again without a
    // second question.
    Answer(packet, kCommandControlDelivered);
    if (IsAskingAbout(QuestionKind::kControlOffer, packet)) return;
    // This question is owned by the viewer window; the others belong to the chat window.
    Ask(QuestionKind::kControlOffer, packet, m_engine.port().RemoteViewerWindow(),
        "请求您远程控制,接受请点击是，谢绝请点击否。", "远程控制请求:",
        [this](const HostId& peer, BOOL yes) { OnControlOfferAnswered(peer, yes); });
}

// A yes is only remembered here. Input is allowed later, when the peer's kCommandControlGranted
// arrives and OnControlGranted finds controlAgreed set.
void RemoteNegotiation::OnControlOfferAnswered(const HostId& peer, BOOL yes)
{
    // A yes counts only for the assistance it was asked in.
    m_states.controlAgreed = yes && m_states.viewer.IsWith(peer);
    Answer(peer, yes ? kCommandControlAgreed : kCommandControlRefused);
    ChatEndpoint* chat = FoundChat(peer);
    if (chat == nullptr || (chat->EndpointWindow() == nullptr && yes)) return;
    Notice(chat, yes ? "您同意了对方的远程控制请求,正等待对方再次同意..." : "您谢绝了对方的远程控制请求。");
}

void RemoteNegotiation::OnControlDelivered(const MsgPacket& packet)
{
    // A late copy must not take back a grant.
    if (!m_states.control.IsWith(packet) || m_states.control.state != kCommandControlOffer) return;
    m_states.control.state = kCommandControlDelivered;
    SetButton(FoundChat(packet), RequestButton::kControl, "取消控制");
}

void RemoteNegotiation::OnControlAgreed(const MsgPacket& packet)
{
    if (!m_states.control.IsWith(packet)) {
        // The viewer's side noted its user's consent when it agreed; this withdrawal makes its
        // OnControlGranted clear that again.
        Answer(packet, kCommandControlWithdrawn);
        return;
    }
    if (IsAskingAbout(QuestionKind::kControlAgreed, packet)) return;
    ChatEndpoint* chat = ShownChat(packet);
    if (chat == nullptr) return;
    Ask(QuestionKind::kControlAgreed, packet, chat->EndpointWindow(), "已同意您的远程控制,点击是接受控制，谢绝请点击否。",
        "同意远程控制:", [this](const HostId& peer, BOOL yes) { OnControlAgreedAnswered(peer, yes); });
}

// Last step of offer, agreement and grant. The command lets the viewer's side start sending input,
// and the state set here is what AssistControlGranted reports on this side.
void RemoteNegotiation::OnControlAgreedAnswered(const HostId& peer, BOOL yes)
{
    Answer(peer, yes ? kCommandControlGranted : kCommandControlWithdrawn);
    // The viewer's input reaches the desktop only from now on, and only while the user's grant stands.
    if (yes && m_states.control.IsWith(peer)) m_states.control.state = kCommandControlGranted;
    ChatEndpoint* chat = FoundChat(peer);
    if (chat == nullptr || chat->EndpointWindow() == nullptr) return;
    Notice(chat, yes ? "您同意了对方的远程控制请求,对方现在可以控制您的电脑，如果您要取消控制，请点击上面的取消控制按钮。"
                     : "您取消了这次远程控制请求。");
}

void RemoteNegotiation::OnControlGranted(const MsgPacket& packet, BOOL granted)
{
    // Input from the viewer is applied only after the viewed user granted it, to the viewer it asked.
    if (!m_states.viewer.IsWith(packet)) return;
    if (granted) {
        // A grant counts only in a confirmed viewing and after this user agreed to the offer; one
        // that comes early or unasked does nothing.
        if (m_states.viewer.state != kCommandAssistConfirmed || !m_states.controlAgreed) return;
        m_engine.port().SetRemoteControlAllowed(TRUE);
        return;
    }
    // The withdrawal may come before the user has answered the offer, so an open question goes
    // together with any consent already given.
    Withdraw(QuestionKind::kControlOffer, packet);
    m_states.controlAgreed = FALSE;
    m_engine.port().SetRemoteControlAllowed(FALSE);
    Notice(ShownChat(packet), "对方取消了这次远程控制请求。");
}

// Voice, called side.

void RemoteNegotiation::OnVoiceRequest(const MsgPacket& packet)
{
    RemoteNegotiationStates& s = m_states;
    if (IsAskingAbout(QuestionKind::kVoiceRequest, packet)) {
        Answer(packet, kCommandVoiceDelivered);
        return;
    }
    // As with assistance, a call from this machine's own address skips the state test, since the
    // caller's own voiceRequest would otherwise make it busy.
    const BOOL local = packet.address == m_engine.manager->m_localAddress;
    if (IsAsking(QuestionKind::kVoiceRequest) ||
        (!local && (s.voiceAccept.state != 0 || s.voiceRequest.state != 0))) {
        Answer(packet, kCommandVoiceBusy);
        return;
    }
    if (!HasSoundDevice()) {
        // Delivery is progress for the caller and the missing device is the end, so they go out in
        // this order: the caller's button changes to cancel, then OnVoiceDeclined puts it back.
        Answer(packet, kCommandVoiceDelivered);
        Answer(packet, kCommandVoiceNoDevice);
        return;
    }
    ChatEndpoint* chat = ChatToAskIn(packet, kCommandVoiceDelivered, kCommandVoiceRefused);
    if (chat == nullptr) return;
    Ask(QuestionKind::kVoiceRequest, packet, chat->EndpointWindow(), "请求您进行语音对话,接受请点击是，谢绝请点击否。",
        "语音对话请求:", [this](const HostId& peer, BOOL yes) { OnVoiceRequestAnswered(peer, yes); });
}

// Unlike assistance, a call has no third confirmation: voice starts here on the yes, and at the
// caller when the acceptance arrives. A caller that has given up replies
// kCommandVoiceNoLongerWaits, and OnVoiceNoLongerWaits stops what was started here.
void RemoteNegotiation::OnVoiceRequestAnswered(const HostId& peer, BOOL yes)
{
    ChatEndpoint* chat = FoundChat(peer);
    if (!yes) {
        Answer(peer, kCommandVoiceRefused);
        m_states.voiceAccept.End();
        Notice(chat, "您谢绝了对方语音对话请求。");
        return;
    }
    Answer(peer, kCommandVoiceAccepted);
    m_states.voiceAccept.Begin(kCommandVoiceAccepted, peer);
    Notice(chat, "您同意了对方的语音对话请求，如果您要取消这次语音对话请求,请点击上面的取消语聊按钮.");
    SetButton(chat, RequestButton::kVoice, "取消语聊");
    m_engine.voice().StartVoiceChat(FormatIpAddress(ntohl(peer.address)));
}

void RemoteNegotiation::OnVoiceNoLongerWaits(const MsgPacket& packet)
{
    if (!m_states.voiceAccept.IsWith(packet)) return;
    ChatEndpoint* chat = ShownChat(packet);
    Notice(chat, "对方已取消了这次语音对话请求。");
    SetButton(chat, RequestButton::kVoice, "语音对话");
    m_engine.voice().StopVoiceChat();
    m_states.voiceAccept.End();
    m_states.voiceRequest.End();
}

// Voice, calling side.

void RemoteNegotiation::OnVoiceDelivered(const MsgPacket& packet)
{
    if (!m_states.voiceRequest.IsWith(packet)) return;
    m_states.voiceRequest.state = kCommandVoiceDelivered;
    SetButton(FoundChat(packet), RequestButton::kVoice, "取消语聊");
}

void RemoteNegotiation::OnVoiceAccepted(const MsgPacket& packet)
{
    if (!m_states.voiceRequest.IsWith(packet)) {
        // Without this reply the called side, which started its voice on accepting, would not
        // learn that nobody is waiting.
        Answer(packet, kCommandVoiceNoLongerWaits);
        return;
    }
    ChatEndpoint* chat = ShownChat(packet);
    if (chat == nullptr) return;
    Notice(chat, "对方同意了您的语音对话请求,您可以与对方进行语音对话了.");
    // voiceRequest keeps its non-zero state during the call, so other callers are answered busy
    // and this peer can still end it.
    m_engine.voice().StartVoiceChat(FormatIpAddress(ntohl(packet.address)));
}

// Refused, busy and no device all end the request in the same way; only the notice differs.
void RemoteNegotiation::OnVoiceDeclined(const MsgPacket& packet, const char* notice)
{
    if (!m_states.voiceRequest.IsWith(packet)) return;
    m_states.voiceRequest.End();
    ChatEndpoint* chat = ShownChat(packet);
    Notice(chat, notice);
    SetButton(chat, RequestButton::kVoice, "语音对话");
}

void RemoteNegotiation::OnVoiceEnded(const MsgPacket& packet)
{
    // The caller gave up before the user answered: its question goes.
    if (Withdraw(QuestionKind::kVoiceRequest, packet)) {
        Notice(FoundChat(packet), "对方取消了这次语音对话请求。");
        return;
    }
    // Only the peer of the call may end it.
    if (!m_states.voiceRequest.IsWith(packet) && !m_states.voiceAccept.IsWith(packet)) return;
    ChatEndpoint* chat = ShownChat(packet);
    Notice(chat, "对方取消了这次语音对话请求。");
    m_engine.voice().StopVoiceChat();
    // Both states end whichever side called, because either one left non-zero would have
    // OnVoiceRequest answer later callers with busy.
    m_states.voiceAccept.End();
    m_states.voiceRequest.End();
    SetButton(chat, RequestButton::kVoice, "语音对话");
}
