// The chat windows of the run: one per peer, found through a map by the peer's names, address and
// port. A sender the user has not seen yet gets only a small record (UnseenChat); its window is made
// when it is to be seen, and the record is replayed into it.
#include "app/messenger_app.h"
#include "chat/chat_dlg.h"
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "net/buddy_identity.h"
#include "net/buddy_notice.h"
#include "net/buddy_order.h"
#include "net/host_display_text.h"
#include "net/message_cipher.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "platform/clock.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>

namespace {

constexpr int kMessageNoticeLifetimeIndex = 7;

std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// User and host name (ASCII case ignored), address and port: what tells two peers apart.
std::string PeerKey(const HostId& peer)
{
    return LowerAscii(FixedFieldText(peer.userName)) + '\n' + LowerAscii(FixedFieldText(peer.hostName)) +
           '\n' + std::to_string(peer.address) + ':' + std::to_string(peer.port & 0xFFFF);
}

BOOL IsPeerOf(const CChatDlg& chat, const BuddyRecord& buddy)
{
    if (chat.m_peers.size() != 1 || chat.m_peers.front() == nullptr) return FALSE;
    const BuddyRecord& peer = *chat.m_peers.front();
    if (CompareBuddyRecords(&peer, &buddy, 2) != 0) return FALSE;
    return peer.identity[0] == '\0' || buddy.identity[0] == '\0' ||
           FixedFieldText(peer.identity) == FixedFieldText(buddy.identity);
}

}  // namespace

namespace {

void ApplyShowMode(CChatDlg& chat, ChatShowMode show)
{
    if (show == ChatShowMode::kShow) chat.ShowAndActivate(FALSE);
    if (show == ChatShowMode::kBringToFront) chat.ShowAndActivate(TRUE);
}

}  // namespace

void CMessengerApp::InitChatRegistry()
{
    m_unseenChats.SetHost({[this](UnseenChat& record, BOOL show) { OpenUnseenChat(record, show); },
                           [this](const BuddyRecord& buddy, const MsgPacket& packet,
                                  const CSettings* settings) { ShowUnseenTip(buddy, packet, settings); },
                           [this] { m_unseenDrops.Count(m_unseenChats.TakeDrops()); },
                           [this](const BuddyRecord& peer) { return ClassOfSender(peer); }});
}

SourceClass CMessengerApp::ClassOfSender(const BuddyRecord& sender) const
{
    const CBuddyPanelDlg* panel = LiveBuddyPanel();
    return panel != nullptr ? panel->Engine().ClassOfSource(sender) : SourceClass::kStranger;
}

CChatDlg* CMessengerApp::FindChatWindow(const BuddyRecord& buddy, const std::string& key) const
{
    const auto found = m_chatWindowMap.find(key);
    return found != m_chatWindowMap.end() && IsPeerOf(*found->second, buddy) ? found->second : nullptr;
}

void CMessengerApp::RegisterChatWindow(CChatDlg* chat)
{
    if (chat == nullptr || chat->m_peers.empty() || chat->m_peers.front() == nullptr) return;
    const std::string key = PeerKey(*chat->m_peers.front());
    m_chatWindows.AddHead(chat);
    m_chatWindowMap[key] = chat;
    // The window keeps its alpha: a capture shows it opaque for a moment and then restores it.
    m_opacityWindows.Register(OpacityKind::kChat, chat, [chat](int alpha) { chat->SetOpacity(alpha); });
    QObject::connect(chat, &QObject::destroyed, &m_registryContext, [this, key, chat] {
        const auto found = m_chatWindowMap.find(key);
        if (found != m_chatWindowMap.end() && found->second == chat) m_chatWindowMap.erase(found);
    });
}

BOOL CMessengerApp::ReleaseChatWindow(CChatDlg* chat)
{
    const auto held = std::find_if(m_chatWindowMap.begin(), m_chatWindowMap.end(),
                                   [chat](const auto& entry) { return entry.second == chat; });
    if (chat == nullptr || held == m_chatWindowMap.end()) return FALSE;
    m_chatWindowMap.erase(held);
    CNodeList::Unlink(chat);
    chat->deleteLater();
    return TRUE;
}

CChatDlg* CMessengerApp::OpenChatWindow(BuddyRecord* buddy, ChatShowMode show, ChatCreateMode create)
{
    if (buddy == nullptr) return nullptr;
    m_retiredUnseen.reset();
    const std::string key = PeerKey(*buddy);
    if (CChatDlg* chat = FindChatWindow(*buddy, key)) {
        if (show == ChatShowMode::kFindOnly) return chat;
        chat->setWindowTitle(GbkToQString(ChatWindowTitle(*buddy)));
        ApplyShowMode(*chat, show);
        // A peer met again under a new record brings its changed data into the window.
        if (chat->m_peers.front() != buddy) chat->UpdatePeerRecord(buddy);
        return chat;
    }
    UnseenChat* unseen = m_unseenChats.Find(key);
    if (show == ChatShowMode::kFindOnly) {
        // A sender with a record has a window as far as the callers know: it is made hidden now.
        if (create == ChatCreateMode::kNone && unseen == nullptr) return nullptr;
        show = create == ChatCreateMode::kShown ? ChatShowMode::kShow : ChatShowMode::kFindOrCreateHidden;
    }
    auto* chat = new CChatDlg();
    chat->CreateWindowHandle();  // its timers and posted messages need it
    chat->AddPeer(buddy);
    if (CBuddyPanelDlg* panel = LiveBuddyPanel()) panel->AttachChatWindow(chat);
    GiveNextNewsLink(*chat);
    RequestPersonalText(*buddy);
    chat->setWindowTitle(GbkToQString(ChatWindowTitle(*buddy)));
    RegisterChatWindow(chat);
    if (unseen != nullptr) {
        unseen->ReplayInto(*chat);
        // The window takes the record's place in the unread queue.
        if (CBuddyPanelDlg* panel = LiveBuddyPanel()) panel->ReplacePendingWindow(unseen, chat);
        m_retiredUnseen = m_unseenChats.Release(key);
    }
    ApplyShowMode(*chat, show);
    return chat;
}

void CMessengerApp::GiveNextNewsLink(CChatDlg& chat)
{
    const std::size_t count = m_newsLinks.numbers.size();
    if (count == 0 || m_newsLinks.texts.size() != count || m_newsLinks.addresses.size() != count) return;
    if (m_nNextNewsLink >= count) m_nNextNewsLink = 0;
    chat.m_dwSideLinkId = m_newsLinks.numbers[m_nNextNewsLink];
    chat.m_strSideLinkText = m_newsLinks.texts[m_nNextNewsLink];
    chat.m_strSideLinkUrl = m_newsLinks.addresses[m_nNextNewsLink];
    ++m_nNextNewsLink;
}

void CMessengerApp::RequestPersonalText(BuddyRecord& buddy)
{
    if (buddy.extensionLevel == 0 || buddy.personalTextPresent || m_pMainWnd == nullptr) return;
    CBuddyPanelDlg* panel = m_pMainWnd->BuddyPanel();
    if (panel == nullptr || panel->GetSafeHwnd() == nullptr || panel->Manager() == nullptr) return;
    panel->Manager()->SendNumber(&buddy, kCommandGetPersonalText, 0, 0, 0);
}

ChatEndpoint* CMessengerApp::OpenChatEndpoint(BuddyRecord* buddy, ChatShowMode show, ChatCreateMode create)
{
    if (buddy == nullptr) return nullptr;
    m_retiredUnseen.reset();
    const std::string key = PeerKey(*buddy);
    if (CChatDlg* chat = FindChatWindow(*buddy, key))
        return show == ChatShowMode::kFindOnly ? chat : OpenChatWindow(buddy, show, create);
    if (show == ChatShowMode::kFindOrCreateHidden) return m_unseenChats.FindOrAdd(key, buddy);
    if (show == ChatShowMode::kFindOnly && create == ChatCreateMode::kNone) return m_unseenChats.Find(key);
    return OpenChatWindow(buddy, show, create);
}

bool CMessengerApp::MakeRoomToPopUp(const BuddyRecord& sender)
{
    const PoppedChats::Room room =
        m_poppedChats.MayPopUp(HostKey(sender), sender.address, ClassOfSender(sender));
    CBuddyPanelDlg* panel = LiveBuddyPanel();
    for (const QPointer<QWidget>& window : room.makingWay) {
        auto* chat = dynamic_cast<CChatDlg*>(window.data());
        if (chat == nullptr || !chat->isVisible()) continue;
        chat->hide();
        if (panel != nullptr) panel->QueuePendingWindow(static_cast<ChatEndpoint*>(chat), PendingKind::kChat);
    }
    return room.admitted;
}

BOOL CMessengerApp::PopUpChat(ChatEndpoint& chat, const BuddyRecord& sender)
{
    if (!MakeRoomToPopUp(sender)) return FALSE;
    chat.ShowAndActivate(FALSE);
    m_poppedChats.Popped(FindChatWindow(sender, PeerKey(sender)), HostKey(sender));
    return TRUE;
}

BOOL CMessengerApp::PopUpUnasked(CChatDlg* chat)
{
    if (chat == nullptr || m_pMainWnd == nullptr || chat->m_peers.size() != 1 ||
        chat->m_peers.front() == nullptr)
        return FALSE;
    if (chat->isVisible()) return TRUE;
    const BuddyRecord& sender = *chat->m_peers.front();
    if (!MakeRoomToPopUp(sender)) return FALSE;
    m_pMainWnd->ShowPendingChat(chat);
    m_poppedChats.Popped(chat, HostKey(sender));
    return TRUE;
}

ChatEndpoint* CMessengerApp::OpenChatForReceive(ChatEndpoint& chat)
{
    auto* record = dynamic_cast<UnseenChat*>(&chat);
    if (record == nullptr || !m_poppedChats.MayHideForReceive()) return &chat;
    CChatDlg* window = OpenUnseenChat(*record, FALSE);
    if (window == nullptr) return &chat;
    m_poppedChats.HiddenForReceive(window);
    return window;
}

CChatDlg* CMessengerApp::OpenUnseenChat(UnseenChat& record, BOOL show)
{
    // The record's own call runs on: it is freed at the next call into the registry.
    return OpenChatWindow(record.Peer(), show ? ChatShowMode::kShow : ChatShowMode::kFindOrCreateHidden,
                          ChatCreateMode::kNone);
}

void CMessengerApp::ShowUnseenTip(const BuddyRecord& buddy, const MsgPacket& packet, const CSettings* settings)
{
    CBuddyPanelDlg* panel = LiveBuddyPanel();
    if (panel == nullptr || settings == nullptr) return;
    const ReadableMessage message(packet, settings);
    if (!message.Readable()) return;
    const BOOL multiRecipient = (packet.command & kOptionMultiRecipient) != 0;
    panel->AddNotice({.title = buddy.displayName,
                      .text = MessageNoticeText(buddy, message.Packet().data, multiRecipient),
                      .link = BuddyNoticeLink(buddy),
                      .icon = BuddyNoticeIcon(buddy, m_nHeadIconCount),
                      .lifetime = settings->InfoDelayTime[kMessageNoticeLifetimeIndex],
                      .source = buddy});
}

bool CMessengerApp::MayLogReceived(const BuddyRecord& sender)
{
    if (!m_chatLog->save) return true;
    const CBuddyPanelDlg* panel = LiveBuddyPanel();
    const SourceClass sourceClass =
        panel != nullptr ? panel->Engine().ClassOfSource(sender) : SourceClass::kStranger;
    // Per address: one host on many ports is one sender; all hosts claiming one buddy's identity
    // from elsewhere are one sender too.
    const CSettings* settings = panel != nullptr ? panel->Settings() : nullptr;
    const bool claims = sourceClass != SourceClass::kMarked && settings != nullptr &&
                        MemoStandingOf(sender, *settings) == MemoStanding::kClaims;
    const std::uint64_t key =
        claims ? (std::hash<std::string>{}(std::string(FixedFieldText(sender.identity))) | 1ULL << 63)
               : sender.address;
    if (m_receivedLogBudget.Allow(sourceClass, key, GetTickCount())) return true;
    int& missed = claims ? m_unlogged.claimants
                         : (sourceClass == SourceClass::kListed ? m_unlogged.listed : m_unlogged.strangers);
    ++missed;
    m_unloggedReport.Add(0, 1);
    return false;
}

void CMessengerApp::TellUnlogged()
{
    const UnloggedMessages missed = std::exchange(m_unlogged, UnloggedMessages{});
    if (missed.Total() != 0) TellDropped(LiveBuddyPanel(), "聊天记录过多", UnloggedNoticeText(missed));
}

void CMessengerApp::DeleteChatWindows()
{
    m_retiredUnseen.reset();
    m_unseenChats.Clear();
    while (ListNode* node = m_chatWindows.GetTail()) {
        CNodeList::Unlink(node);
        delete static_cast<CChatDlg*>(node);
    }
}
