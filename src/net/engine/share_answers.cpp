#include "net/engine/share_answers.h"

#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/share_password.h"
#include "common/string_helpers.h"
#include "net/buddy_list.h"
#include "net/chat_endpoint.h"
#include "net/engine_port.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/packet_texts.h"

#include <cstdio>

namespace {

constexpr int kTypedPasswordRoom = 48;

// "用户名:%s(主机:%s)IP地址:%s", which names the peer in the share windows and the password prompt.
std::string SharePeerText(const BuddyRecord& buddy)
{
    char text[256];
    std::snprintf(text, sizeof text, "用户名:%s(主机:%s)IP地址:%s", buddy.displayName, buddy.hostName,
                  FormatIpAddress(ntohl(buddy.address)).c_str());
    return text;
}

PeerShareSource SourceOf(const BuddyRecord& buddy)
{
    PeerShareSource source;
    source.identity = std::string(FixedFieldText(buddy.identity));
    source.host = static_cast<const HostId&>(buddy);
    source.title = "文件共享--来自 " + SharePeerText(buddy);
    return source;
}

std::string AnswerText(const MsgPacket& packet)
{
    return std::string(TrimRightWhiteSpace(PacketBodyText(packet)));
}

// The host-list record of the peer at that address and port.
BuddyRecord* Sender(const ShareAnswerContext& engine, const HostId& peer)
{
    if (engine.hosts.GetCount() == 0) return nullptr;
    return engine.hosts.FindByAddress(&peer);
}

// The user's answer to the password prompt: the scrambled password goes to the peer and is resent
// until its answer comes. The peer and its window are looked up again, as either may have gone.
void OnSharePasswordAnswered(const ShareAnswerContext& engine, const HostId& peer, BOOL given, const std::string& typed)
{
    engine.prompts.Closed(peer);
    BuddyRecord* sender = Sender(engine, peer);
    ChatEndpoint* chat =
        sender != nullptr ? engine.port().OpenChatWindow(sender, ChatShowMode::kFindOnly, ChatCreateMode::kNone)
                          : nullptr;
    if (chat == nullptr || engine.manager == nullptr) return;
    if (!given) {
        chat->SetShareRequest(0);
        return;
    }
    const std::string scrambled = ScrambleSharePassword(typed);
    chat->SetShareRequest(kCommandGetShareListWithPassword);
    chat->SetSharePassword(scrambled);
    engine.manager->SendToAddr(peer.address, peer.port, kCommandGetShareListWithPassword, scrambled.c_str(),
                                     nullptr, 0, 0);
    if (engine.settings != nullptr)
        chat->StartSharePasswordResend(static_cast<UINT>(engine.settings->RETRYMSEC_STR));
}

// A peer asks for the share password: only when this chat asked for its listing, and never while a
// prompt for it is open. The prompt does not wait; its answer comes from the event loop.
void AskSharePassword(const ShareAnswerContext& engine, const MsgPacket& packet)
{
    const HostId peer = packet;
    BuddyRecord* sender = Sender(engine, peer);
    ChatEndpoint* chat = engine.port().OpenChatWindow(sender, ChatShowMode::kFindOnly, ChatCreateMode::kNone);
    if (chat == nullptr || chat->ShareRequest() != kCommandGetShareList ||
        engine.prompts.IsOpenFor(peer))
        return;
    chat = engine.port().OpenChatWindow(sender, ChatShowMode::kShow, ChatCreateMode::kNone);
    sender = Sender(engine, peer);
    if (chat == nullptr || sender == nullptr) return;
    // Nothing is pending while the user types: a resend of an earlier password would otherwise go out
    // with the password forgotten, and count as a wrong guess at the sharer.
    chat->SetShareRequest(0);
    const QuestionId id = AskForPassword(chat->EndpointWindow(), "请输入密码：", "共享密码--" + SharePeerText(*sender),
                                         kTypedPasswordRoom, [engine, peer](int answer, const std::string& typed) {
                                             OnSharePasswordAnswered(engine, peer, answer == IDOK, typed);
                                         });
    engine.prompts.Opened(peer, id);
}

void OnShareList(const ShareAnswerContext& engine, const MsgPacket& packet)
{
    BuddyRecord* sender = Sender(engine, packet);
    if (sender == nullptr) return;
    const std::string answer = AnswerText(packet);
    if (answer == kShareNeedsPassword) return AskSharePassword(engine, packet);
    // Only the answer to the chat's own request counts: one nobody asked for (or a repeat of one already
    // taken) opens no window and leaves no notice.
    ChatEndpoint* chat = engine.port().OpenChatWindow(sender, ChatShowMode::kFindOnly, ChatCreateMode::kNone);
    if (chat == nullptr || chat->ShareRequest() == 0) return;
    chat = engine.port().OpenChatWindow(sender, ChatShowMode::kShow, ChatCreateMode::kNone);
    if (chat == nullptr) return;
    // Opening the window may have run other events: the sender must still be listed.
    sender = Sender(engine, packet);
    if (sender == nullptr) return;
    chat->SetShareRequest(0);
    if (answer == kSharePasswordWrong) {
        chat->AddNoticeLine("您查看对方共享文件时，输入的密码不正确！", FALSE, kNoticeLineColor);
        return;
    }
    PeerShareSource source = SourceOf(*sender);
    source.password = chat->SharePassword();
    engine.port().ParseShareList(chat, source, answer);
}

void OnPublicShares(const ShareAnswerContext& engine, const MsgPacket& packet)
{
    const BuddyRecord* sender = Sender(engine, packet);
    if (sender == nullptr) return;
    char peer[320];
    std::snprintf(peer, sizeof peer, "%s(%s)%s(%s)%s", sender->displayName, sender->hostName,
                  FormatIpAddress(ntohl(sender->address)).c_str(), sender->userName, sender->peerGroup);
    engine.port().AddShareReply(AnswerText(packet), peer, packet.address);
}

void OnFolderListing(const ShareAnswerContext& engine, const MsgPacket& packet)
{
    const std::string listing = AnswerText(packet);
    const BuddyRecord* sender = Sender(engine, packet);
    if (sender == nullptr) return;
    engine.port().OnFolderListing(SourceOf(*sender), listing);
}

}  // namespace

SharePasswordPrompts::~SharePasswordPrompts()
{
    for (const auto& [peer, id] : m_open) WithdrawQuestion(id);
}

bool SharePasswordPrompts::IsOpenFor(const HostId& peer) const
{
    return m_open.count(HostKey(peer)) != 0;
}

void SharePasswordPrompts::Opened(const HostId& peer, QuestionId id)
{
    m_open[HostKey(peer)] = id;
}

void SharePasswordPrompts::Closed(const HostId& peer)
{
    m_open.erase(HostKey(peer));
}

void OnShareAnswer(const ShareAnswerContext& engine, const MsgPacket& packet)
{
    if (engine.manager == nullptr) return;
    switch (packet.command & kCommandMask) {
        case kCommandAnsShareList: return OnShareList(engine, packet);
        case kCommandAnsPublicShares: return OnPublicShares(engine, packet);
        case kCommandAnsFolderListing: return OnFolderListing(engine, packet);
        default: return;
    }
}
